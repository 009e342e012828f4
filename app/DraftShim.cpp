// DRAFT SHIM
#include "app/CaptureComponent.h"
