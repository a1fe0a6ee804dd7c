#include "platform/CacheFolder.h"
