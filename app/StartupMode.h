#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The mode switches recognised at the ends of the raw command line, tested in this order:
// "-d" first (update hand-off), "-u" last (uninstall confirmation), "-u" first (uninstall
// proper). Comparisons are exact and case-sensitive.
enum class ModeSwitch { None, UpdateHandOff, UninstallConfirmation, UninstallProper };

ModeSwitch ClassifyModeSwitch(std::string_view rawLine);

// The text after a leading two-character switch and one separator character: the target
// path of "-d <path>" and "-u <path>". Empty when the line is no longer than that.
std::string TextAfterModeSwitch(std::string_view rawLine);

// What a game-host line "\"<exe>\" -frameWnd=<handle> -gameurl=<url>" carries. A handle of
// 0 (absent, not followed by a blank, or without digits) means normal mode.
struct GameHostArgs {
    std::int32_t frameWnd = 0;
    std::string gameUrl;
};

GameHostArgs ParseGameHostArgs(std::string_view rawLine);

// Where in rawLine the game address that ParseGameHostArgs reads begins (it runs to the end of
// the line); nothing when the line carries none.
std::optional<std::size_t> GameUrlOffset(std::string_view rawLine);

// The game host's raw line: "\"<program>\" -frameWnd=<frameWnd> -gameurl=<gameUrl>", the
// window as a signed decimal and the address as it stands, to the end of the line.
std::string FormatGameHostLine(std::string_view program, std::int32_t frameWnd,
                               std::string_view gameUrl);
