/*
 * Asks for the uninstall in a yes/no box; a no only writes a debug line, and a yes starts the
 * temporary copy without checking its result.
 */
#include "setup/UninstallConfirmation.h"

#include "app/StringTable.h"
#include "platform/DebugOutput.h"
#include "setup/Uninstall.h"
#include "ui/CustomMessageBox.h"

void RunUninstallConfirmation(const AppPaths& paths) {
    if (!AskYesNo(nullptr, "卸载",
                  "您是否确认卸载《" + LoadStringResource(ids::kGameTitle) + "》？")) {
        platform::DebugOutput("uninstall cancelled");
        return;
    }
    StartUninstallCopy(paths);
}
