#include "login/CloseQuestion.h"

#include <cstdlib>

#include "app/StringTable.h"
#include "platform/DebugOutput.h"
#include "ui/CustomMessageBox.h"

void AskToQuitLogin(GtkWindow* owner) {
    CCustomMessageBox box(owner);
    box.SetMessage("关闭提示", "是否退出" + LoadStringResource(ids::kLauncherTitle) + "？");
    if (box.DoModal() == CCustomMessageBox::IDOK) {
        platform::DebugOutput("login closed by the user");
        std::exit(0);
    }
}
