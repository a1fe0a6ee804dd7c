#pragma once

#include <string>

namespace platform {

// `MoveKeptWebStores`: earlier versions let the web engine keep its Cache API store
// ("CacheStorage") and its HSTS store ("hsts-storage.sqlite" with its SQLite side files) in the
// web cache folder, which cache cleaning empties. Moves each of these stores from oldFolder into
// newFolder (made when missing), so that what pages stored on purpose outlives the upgrade.
//
// A store moves as a whole or not at all: one that newFolder already holds any part of stays
// where it is (the newer copy wins), and so does one that cannot be renamed (another file
// system). Entries move as they are, links as links; nothing is copied or followed. Call it
// before the engine starts. Returns the number of entries moved.
int MoveKeptWebStores(const std::string& oldFolder, const std::string& newFolder);

}  // namespace platform
