#include "platform/desktop/GlobalHotkeys.h"
