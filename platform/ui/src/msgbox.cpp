// Message boxes.
#include "desk.h"
