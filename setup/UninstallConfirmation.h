#pragma once

struct AppPaths;

// The uninstall confirmation, run by a command line that ends in "-u": asks "卸载" /
// "您是否确认卸载《Orvenna》？" in the skinned message box and, on OK, starts the temporary
// copy that removes the program (StartUninstallCopy). Cancel changes nothing.
void RunUninstallConfirmation(const AppPaths& paths);
