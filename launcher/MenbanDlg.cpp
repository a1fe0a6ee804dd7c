#include "launcher/MenbanDlg.h"
