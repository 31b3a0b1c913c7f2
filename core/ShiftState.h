#pragma once

#include "KovTypes.h"

// Modifier keys and mouse buttons held during an input event.
enum class TShiftStateValue { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TEnumSet<TShiftStateValue, 8>;
