#pragma once

#include <cstdint>
#include <optional>

// What the game page gets of the launcher window's visibility. A page nobody sees is hidden to
// the engine, as a browser's background tab is: document.visibilityState is "hidden" and it
// draws no frames, while its timers and connections go on. A game hidden by the boss is
// silent too; a minimised one keeps its sound, as a minimised browser keeps its tab's.
struct PageVisibility {
    bool visible = true;
    bool muted = false;

    bool operator==(const PageVisibility&) const = default;
};

// The page's visibility for the visibility message's wParam (a GameWndVisibility); nothing for
// a value no launcher sends.
std::optional<PageVisibility> PageVisibilityFor(std::int32_t visibility);
