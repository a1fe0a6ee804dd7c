// Shows the skinned controls on their own, for the GUI tests and the screenshots in docs/.
//
//   ui_probe msgbox [CAPTION TEXT]   runs the message box (without SetMessage when no text is
//                                    given) and prints "result=N"
//   ui_probe buttons                 a caption strip with the nine caption buttons; prints
//                                    "clicked ID" for every click and ends when its window is
//                                    closed
#include <gtk/gtk.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/DebugOutput.h"
#include "platform/desktop/GuiToolkit.h"
#include "res/Artwork.h"
#include "ui/CustomMessageBox.h"
#include "ui/PngImage.h"
#include "ui/SkinWindow.h"
#include "ui/TouchButton.h"

namespace {

struct CaptionButton {
    int id;
    int offsetFromRight;
    art::ButtonFamily pictures;  // the button is the size of its normal picture
    const char* toolTip;
};

constexpr std::array<CaptionButton, 8> kCaptionButtons = {{
    {1001, 28, art::kWindowClose, ""},
    {1002, 57, art::kWindowRestore, ""},
    {1003, 86, art::kWindowMinimize, ""},
    {1004, 192, art::kFullScreen, "全屏/取消全屏（快捷键F11）"},
    {1005, 294, art::kBossKey, "老板键（快捷键F10）"},
    {1030, 384, art::kClearCache, "清除缓存"},
    {1021, 448, art::kRefresh, "刷新"},
    {1007, 512, art::kServers, "选择新的服务器"},
}};

class CaptionStripProbe : public CSkinWindow {
public:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = art::kCaptionMiddle.height;

    int Run() {
        CreateSkinWindow(kWidth, kHeight, nullptr);
        gtk_window_set_title(Window(), "ui_probe buttons");
        m_left = LoadPngResource(art::kCaptionLeft.id);
        m_fill = LoadPngResource(art::kCaptionMiddle.id);
        m_right = LoadPngResource(art::kCaptionRight.id);
        for (std::size_t i = 0; i < kCaptionButtons.size(); ++i) {
            const CaptionButton& place = kCaptionButtons[i];
            auto& button = m_buttons[i];
            button = std::make_unique<CTouchButton>(place.id);
            const art::Picture& look = place.pictures.normal;
            button->Create(*this, {kWidth - place.offsetFromRight, 3, look.width, look.height});
            button->SetStateImages(place.pictures);
            button->SetToolTip(place.toolTip, true);
            button->SetClickHandler([](int id) {
                std::printf("clicked %d\n", id);
                std::fflush(stdout);
            });
        }
        return RunModalLoop();
    }

    void PaintBackground(cairo_t* cr) override {
        if (!m_left || !m_fill || !m_right) {
            return;
        }
        m_left->Draw(cr, 0, 0);
        for (int x = m_left->Width(); x < kWidth - m_right->Width();
             x += std::max(1, m_fill->Width())) {
            m_fill->Draw(cr, x, 0);
        }
        m_right->Draw(cr, kWidth - m_right->Width(), 0);
    }

protected:
    void OnCloseRequest() override { EndDialog(0); }

private:
    std::unique_ptr<CGdiPlusBitmap> m_left, m_fill, m_right;
    std::array<std::unique_ptr<CTouchButton>, kCaptionButtons.size()> m_buttons;
};

}  // namespace

int main(int argc, char** argv) {
    platform::RouteLogToStandardError();
    if (!platform::InitGuiToolkit()) {
        std::fprintf(stderr, "ui_probe: cannot open the display\n");
        return 1;
    }
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "msgbox") {
        CCustomMessageBox box;
        if (argc > 3) {
            box.SetMessage(argv[2], argv[3]);
        }
        std::printf("result=%d\n", box.DoModal());
        return 0;
    }
    if (what == "buttons") {
        CaptionStripProbe probe;
        return probe.Run();
    }
    std::fprintf(stderr, "usage: ui_probe msgbox [CAPTION TEXT] | ui_probe buttons\n");
    return 2;
}
