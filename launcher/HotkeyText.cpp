#include "launcher/HotkeyText.h"
