#pragma once

#include <functional>
#include <string>

namespace platform {

// `CleanFolder`: empties the web cache folder, keeping every entry named "desktop.ini" (in any
// case) at any depth together with the folders that hold one. The folder itself stays.
//
// For each folder entered, once it has been opened and before its entries are read,
// debugLine gets "开始清理<path>文件夹\r\n", path being folder, or the parent's path + "/" +
// name. For each entry other than a folder that cannot be deleted it gets
// "***********删除文件:<name>失败，错误代码:<errno>******************\r\n" with the entry's
// name, not its path; the pass goes on. A folder that cannot be removed because something
// stayed inside it stays without a line.
//
// On Linux a file's own mode does not decide whether it can be deleted: a file without write
// bits goes like any other. A folder without write or search permission does keep its
// entries, so each folder of the cache (folder included) is given the owner's read, write and
// search bits before it is cleaned; that only works for folders the user owns.
//
// Safety: symbolic links are never followed. A link, wherever it points, is deleted as a link
// and its target is left alone; folder itself must not be a link (links among the folders
// above it are the user's own setup and are followed). The walk goes from folder to folder by
// descriptor, so a folder swapped for a link while the walk runs cannot lead it anywhere
// else. A folder on another file system or the root of a mount (bind mounts included) is
// neither entered nor removed, and gets no line.
//
// Memory and descriptors stay bounded whatever the width of the tree; only the current
// folder's path and a small record per level of it grow with depth, plus a record of each
// entry left behind in those folders.
//
// Returns false when folder cannot be opened and listed (missing, not a folder, a link,
// unreadable); true otherwise, whatever stayed behind.
bool CleanFolder(const std::string& folder,
                 const std::function<void(const std::string& line)>& debugLine);

}  // namespace platform
