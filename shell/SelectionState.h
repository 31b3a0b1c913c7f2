#pragma once

// The check state of a path in a selection list, and of a setting over several
// items (one state when they all agree, ssGrayed when they differ). The
// ordinals are the image indexes of the check-box images.
enum class TKovSelectionState { ssUnused, ssDisabled, ssChecked, ssUnChecked, ssGrayed };
