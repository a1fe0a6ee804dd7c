#pragma once

#include <string>

// How a web view's engine is set up, as a value the view's owner chooses. Free of the toolkit
// and the engine, so that a decision about the settings (one drawn from the machine or from a
// settings file) can be plain C++.

namespace platform {

// The settings a web view is made with; they hold for the view's whole life. The defaults are
// those of every page the program shows today. How the engine draws is the process's, not a
// view's (ConfigureRendering in platform/desktop/WebView.h).
struct WebViewOptions {
    // Whether the page's own scripts run (script elements, event attributes, javascript:
    // addresses). The view's own reports (completed documents, link clicks) work either way.
    bool javaScript = true;
    // Whether the engine's inspector can be opened on the page.
    bool developerExtras = false;
    // Text appended, after a space, to the engine's user agent; empty leaves it as it is.
    std::string userAgentAddition;
    // Whether the page's sound may start before the user's first click or key press in it
    // (media elements and Web Audio alike). Without it the engine lets media play muted only
    // and keeps an audio context suspended until then.
    bool soundWithoutGesture = false;
};

}  // namespace platform
