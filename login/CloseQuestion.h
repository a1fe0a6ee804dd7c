#pragma once

#include <gtk/gtk.h>

// The question asked when the user closes the login splash or its popup: "关闭提示" /
// "是否退出Orvenna登录器？" over owner. OK ends the process at once with exit code 0; Cancel
// returns and everything stays as it was.
void AskToQuitLogin(GtkWindow* owner);
