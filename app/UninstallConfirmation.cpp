/*
 * Asks the user in a modal box to confirm the uninstall and, on OK, starts the uninstall copy; any
 * other answer is only logged.
 */
#include "app/UninstallConfirmation.h"

#include "app/StringTable.h"
#include "app/Uninstall.h"
#include "platform/DebugOutput.h"
#include "ui/CustomMessageBox.h"

void RunUninstallConfirmation() {
    CCustomMessageBox box;
    box.SetMessage("卸载", "您是否确认卸载《" + LoadStringResource(ids::kGameTitle) + "》？");
    if (box.DoModal() != CCustomMessageBox::IDOK) {
        platform::DebugOutput("uninstall cancelled");
        return;
    }
    // The copy is started with "-u <path>" and does the removal, so this process removes nothing
    // itself.
    StartUninstallCopy();
}
