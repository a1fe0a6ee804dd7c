#pragma once

#include <gtk/gtk.h>

// The question asked when the user closes the login splash or its popup: "关闭提示" /
// "是否退出Orvenna登录器？" over owner. True when the user answered OK: the login is to end and
// the program with it.
bool AskToQuitLogin(GtkWindow* owner);
