#include "app/StartupMode.h"

#include "app/DecimalText.h"

namespace {

std::string_view FirstTwo(std::string_view line) {
    return line.substr(0, 2);
}

std::string_view LastTwo(std::string_view line) {
    return line.size() < 2 ? line : line.substr(line.size() - 2);
}

// Length in bytes of the UTF-8 character that starts with lead; 1 for a stray byte.
std::size_t CharLength(unsigned char lead) {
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
    const std::size_t start = 2 + CharLength(static_cast<unsigned char>(rawLine[2]));
    return start < rawLine.size() ? std::string(rawLine.substr(start)) : std::string();
}

std::string FormatGameHostLine(std::string_view program, std::int32_t frameWnd,
                               std::string_view gameUrl) {
    return "\"" + std::string(program) + "\" -frameWnd=" + std::to_string(frameWnd) +
           " -gameurl=" + std::string(gameUrl);
}

GameHostArgs ParseGameHostArgs(std::string_view rawLine) {
    GameHostArgs args;
    std::string_view rest = rawLine;
    constexpr std::string_view kFrameWnd = "-frameWnd=";
    if (const auto at = rawLine.find(kFrameWnd); at != std::string_view::npos) {
        rest = rawLine.substr(at + kFrameWnd.size());
        if (const auto blank = rest.find(' '); blank != std::string_view::npos) {
            args.frameWnd = ReadDecimalInt(rest.substr(0, blank));
            rest = rest.substr(blank);
        }
    }
    constexpr std::string_view kGameUrl = "-gameurl=";
    if (const auto at = rest.find(kGameUrl); at != std::string_view::npos) {
        args.gameUrl = std::string(rest.substr(at + kGameUrl.size()));
    }
    return args;
}
