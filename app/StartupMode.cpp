/*
 * Reads the raw command line: which mode switch it starts or ends with, the text after a leading
 * switch, and the window handle and game address of a game-host line, which FormatGameHostLine
 * writes in the same form. Matching works on raw substrings, not on split arguments, so quotes are
 * not interpreted.
 */
#include "app/StartupMode.h"

#include "app/DecimalText.h"

namespace {

std::string_view FirstTwo(std::string_view line) {
    return line.substr(0, 2);
}

std::string_view LastTwo(std::string_view line) {
    // A line shorter than 2 comes back whole, so a one-character line cannot match "-u".
    return line.size() < 2 ? line : line.substr(line.size() - 2);
}

// Length in bytes of the UTF-8 character that starts with lead; 1 for a stray byte.
std::size_t CharLength(unsigned char lead) {
    // Lead bytes from 0xF8 up, and continuation bytes 0x80 to 0xBF, fall through and count as 1.
    if (lead >= 0xF0 && lead < 0xF8) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead < 0xF0 ? 3 : 1;
    }
    return lead >= 0xC0 ? 2 : 1;
}

}  // namespace

ModeSwitch ClassifyModeSwitch(std::string_view rawLine) {
    if (FirstTwo(rawLine) == "-d") {
        return ModeSwitch::UpdateHandOff;
    }
    // Tested before a leading "-u", so "-u <path> -u" means confirmation. "-u" alone also means
    // confirmation, because its first two and last two characters are the same. A leading "-d"
    // wins over a trailing "-u".
    if (LastTwo(rawLine) == "-u") {
        return ModeSwitch::UninstallConfirmation;
    }
    if (FirstTwo(rawLine) == "-u") {
        return ModeSwitch::UninstallProper;
    }
    return ModeSwitch::None;
}

std::string TextAfterModeSwitch(std::string_view rawLine) {
    if (rawLine.size() <= 2) {
        return {};
    }
    // The separator may be a multi-byte character and is skipped whole. Example: "-u /opt/x" gives
    // "/opt/x"; a 3-byte separator after "-u" skips bytes 2 to 4.
    const std::size_t start = 2 + CharLength(static_cast<unsigned char>(rawLine[2]));
    // A separator cut short by the end of the line gives the empty text, not part of a path.
    return start < rawLine.size() ? std::string(rawLine.substr(start)) : std::string();
}

std::string FormatGameHostLine(std::string_view program, std::int32_t frameWnd,
                               std::string_view gameUrl) {
    // The program is quoted and the address is not; an address with blanks still reads back whole,
    // because GameUrlOffset takes everything to the end of the line.
    return "\"" + std::string(program) + "\" -frameWnd=" + std::to_string(frameWnd) +
           " -gameurl=" + std::string(gameUrl);
}

std::optional<std::size_t> GameUrlOffset(std::string_view rawLine) {
    std::size_t from = 0;
    constexpr std::string_view kFrameWnd = "-frameWnd=";
    if (const auto at = rawLine.find(kFrameWnd); at != std::string_view::npos) {
        from = at + kFrameWnd.size();
        // The address is looked for after the handle's digits, or right after the switch when
        // no blank ends them.
        if (const auto blank = rawLine.find(' ', from); blank != std::string_view::npos) {
            from = blank;
        }
    }
    constexpr std::string_view kGameUrl = "-gameurl=";
    const auto at = rawLine.find(kGameUrl, from);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    return at + kGameUrl.size();
}

GameHostArgs ParseGameHostArgs(std::string_view rawLine) {
    GameHostArgs args;
    constexpr std::string_view kFrameWnd = "-frameWnd=";
    if (const auto at = rawLine.find(kFrameWnd); at != std::string_view::npos) {
        const std::string_view rest = rawLine.substr(at + kFrameWnd.size());
        if (const auto blank = rest.find(' '); blank != std::string_view::npos) {
            // Digits that reach the end of the line with no blank after them are not read, so the
            // handle stays 0. Example: "12abc " reads as 12.
            args.frameWnd = ReadDecimalInt(rest.substr(0, blank));
        }
    }
    if (const auto at = GameUrlOffset(rawLine)) {
        // The address runs to the end of the line, including any blanks and any text after it.
        args.gameUrl = std::string(rawLine.substr(*at));
    }
    return args;
}
