/*
 * Asks the yes/no quit question, titled with the launcher's name.
 */
#include "login/CloseQuestion.h"

#include "app/StringTable.h"
#include "ui/CustomMessageBox.h"

bool AskToQuitLogin(GtkWindow* owner) {
    return AskYesNo(owner, "关闭提示", "是否退出" + LoadStringResource(ids::kLauncherTitle) + "？");
}
