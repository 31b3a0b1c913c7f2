#pragma once

// The check state of a setting over several items: one state when they all
// agree, ssGrayed when they differ.
enum class TKovSelectionState { ssUnused, ssDisabled, ssChecked, ssUnChecked, ssGrayed };
