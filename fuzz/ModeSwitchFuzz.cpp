// The raw command line: the mode switches at its ends, the text after a switch, and the game
// host's window and address, which must come back from the line the launcher writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "app/DecimalText.h"
#include "app/StartupMode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line = fuzz::AsText(data, size);

    // The switches, in the order the header gives, compared exactly.
    const ModeSwitch mode = ClassifyModeSwitch(line);
    ModeSwitch expected = ModeSwitch::None;
    if (line.starts_with("-d")) {
        expected = ModeSwitch::UpdateHandOff;
    } else if (line.ends_with("-u")) {
        expected = ModeSwitch::UninstallConfirmation;
    } else if (line.starts_with("-u")) {
        expected = ModeSwitch::UninstallProper;
    }
    FUZZ_CHECK(mode == expected, fuzz::Shown(line));

    // The text after the switch is the end of the line, past the switch and one separator.
    const std::string after = TextAfterModeSwitch(line);
    FUZZ_CHECK(line.ends_with(after), fuzz::Shown(after));
    FUZZ_CHECK(line.size() <= 3 ? after.empty() : after.size() <= line.size() - 3,
               fuzz::Shown(after));

    // The game host's line: the address runs to the end of the line; without the window switch
    // the window is 0.
    const GameHostArgs args = ParseGameHostArgs(line);
    FUZZ_CHECK(line.ends_with(args.gameUrl), fuzz::Shown(args.gameUrl));
    if (line.find("-frameWnd=") == std::string_view::npos) {
        FUZZ_CHECK(args.frameWnd == 0, std::to_string(args.frameWnd));
    }
    if (line.find("-gameurl=") == std::string_view::npos) {
        FUZZ_CHECK(args.gameUrl.empty(), fuzz::Shown(args.gameUrl));
    }

    // What the launcher writes, the game host reads back: any window and any address (it runs
    // to the end of the line, so it may hold anything). The program path comes first and the
    // window switch is found by its text, so a path that holds that text cannot be carried.
    const auto parts = fuzz::SplitAtNul(line, 3);
    const std::string_view program = parts[0];
    const std::int32_t frameWnd = ReadDecimalInt(parts[1]);
    const std::string_view url = parts[2];
    if (program.find("-frameWnd=") == std::string_view::npos) {
        const std::string written = FormatGameHostLine(program, frameWnd, url);
        const GameHostArgs read = ParseGameHostArgs(written);
        FUZZ_CHECK(read.frameWnd == frameWnd, fuzz::Shown(written));
        FUZZ_CHECK(read.gameUrl == url, fuzz::Shown(written));
    }
    return 0;
}
