/*
 * Reads the user's Trash below the data home, where item bodies sit under files and one record per
 * item sits under info, named after the item with .trashinfo added. ReadTrashInfo pulls Path and
 * DeletionDate out of a record, and ExpectTrashed checks both halves: the original place is empty,
 * the body is present, and the record matches.
 */
#include "TrashRecords.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/FileSystem.h"
#include "platform/GLibHandles.h"
#include "support/TestSupport.h"

using testing_support::DataHome;
using testing_support::ReadFile;

std::string TrashFiles() {
    return DataHome() + "/Trash/files";
}

std::optional<TrashInfo> ReadTrashInfo(const std::string& name) {
    const std::string file = DataHome() + "/Trash/info/" + name + ".trashinfo";
    if (!platform::IsRegularFile(file)) {
        return std::nullopt;
    }
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.rfind("[Trash Info]\n", 0), 0u) << text;
    std::smatch path;
    std::smatch date;
    EXPECT_TRUE(std::regex_search(text, path, std::regex("\nPath=([^\n]*)\n"))) << text;
    EXPECT_TRUE(std::regex_search(text, date, std::regex("\nDeletionDate=([^\n]*)\n"))) << text;
    // Path is kept percent-escaped in the record; when GLib cannot unescape it and returns null,
    // the path becomes empty, so the comparison in ExpectTrashed fails.
    const platform::GCharPtr unescaped(g_uri_unescape_string(path.str(1).c_str(), nullptr));
    return TrashInfo{unescaped ? unescaped.get() : "", date.str(1)};
}

void ExpectTrashed(const std::string& original) {
    SCOPED_TRACE(original);
    const std::string name = platform::FileNameOf(original);
    EXPECT_FALSE(platform::PathExists(original));
    EXPECT_TRUE(platform::PathExists(TrashFiles() + "/" + name));
    const auto info = ReadTrashInfo(name);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, original);
    EXPECT_TRUE(std::regex_match(
        info->deletionDate, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << info->deletionDate;
}
