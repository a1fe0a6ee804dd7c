#pragma once

// Steps that GUI tests of the real program share: the local publisher site, the login splash
// and signing in as a player would.

#include <string>
#include <vector>

#include "gui/rig/GuiSession.h"

namespace login_steps {

// The local publisher site on a free port (variant "plain" or "frame", and further command-line
// arguments); returns its base address.
std::string StartSite(gui_rig::GuiSession& session, const std::string& variant = "plain",
                      const std::vector<std::string>& arguments = {});

// What the site answers at path (e.g. "/__control/beacons").
std::string SiteGet(const std::string& site, const std::string& path);

// The values of the site's beacons of one event, oldest first.
std::vector<std::string> BeaconValues(const std::string& site, const std::string& event);

struct Login {
    gui_rig::Program* program = nullptr;
    gui_rig::WindowId splash = 0;
    gui_rig::WindowId popup = 0;
};

// Starts the program as the desktop entry does (or another program showing the login), and
// finds the splash and its popup. env adds to the program's environment; scale is the device
// pixels per pixel the program is expected to draw at (its windows are that much larger).
Login StartLauncher(gui_rig::GuiSession& session, const std::string& site,
                    const std::string& program = ORVENNA_EXE,
                    const std::vector<std::string>& arguments = {"1"},
                    const gui_rig::EnvOverrides& env = {}, int scale = 1);

// Whether the login page has been shown (its first document completed and the update check
// it starts ended) within a minute.
bool WaitForPageShown(gui_rig::Program& program);

// The popup's place relative to the splash.
gui_rig::Point PopupOffset(gui_rig::GuiSession& session, const Login& login);

// Signs in with the keyboard, as a player would: the page's first field has the focus.
void SignIn(gui_rig::GuiSession& session, const Login& login, const std::string& password);

}  // namespace login_steps
