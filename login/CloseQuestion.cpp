#include "login/CloseQuestion.h"

#include "app/StringTable.h"
#include "ui/CustomMessageBox.h"

bool AskToQuitLogin(GtkWindow* owner) {
    CCustomMessageBox box(owner);
    box.SetMessage("关闭提示", "是否退出" + LoadStringResource(ids::kLauncherTitle) + "？");
    return box.DoModal() == CCustomMessageBox::IDOK;
}
