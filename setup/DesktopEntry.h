#pragma once

#include <optional>
#include <string>
#include <string_view>

// Shortcuts are freedesktop desktop entries (".desktop" files): one Application entry that
// starts a target program with arguments, shown with an icon file.

// The Exec value, as it stands in the file, for starting target with arguments. The target
// is always quoted; arguments are split at blanks and each word is quoted only when it holds
// a character the command line reserves. Inside quotes '"', '`', '$' and '\' get a backslash;
// '%' becomes "%%"; then the value is escaped as a string value ('\' doubled, tab, newline
// and carriage return as \t, \n, \r). Nothing when target is empty or a text is not valid
// UTF-8 or holds another control character, which no entry can carry.
std::optional<std::string> FormatDesktopExec(std::string_view target, std::string_view arguments);

// The whole text of the entry `name` (shown as is) that runs target with arguments and shows
// the icon file at the absolute path icon. Nothing when a text cannot be written (see
// FormatDesktopExec; the name and the icon follow the same rules).
std::optional<std::string> FormatDesktopEntry(std::string_view name, std::string_view target,
                                              std::string_view arguments, std::string_view icon);

// The icon of a shortcut to target: the uninstall icon or the program's icon, both in the
// "res" folder beside target.
std::string ShortcutIconFor(std::string_view target, bool withUninstallIcon);

// Writes folder + "/" + name (name ends in ".desktop"; the entry is called name without
// that ending), replacing an existing file atomically, executable (0755 under the usual
// umask) as desktops require before they start an entry. True when the entry was saved.
bool CreateShortcut(const std::string& target, const std::string& arguments,
                    const std::string& folder, const std::string& name, bool withUninstallIcon);

// The program's own entries. Only these fixed names are ever written or removed.

// "Valdoro《Orvenna》.desktop", the entry in the desktop folder.
std::string GetDesktopShortcutName();
// "Orvenna.desktop", the menu entry that starts the game.
std::string GetPlayShortcutName();
// "卸载-Orvenna.desktop", the menu entry that starts the uninstall.
std::string GetUninstallShortcutName();
