#pragma once

// Hands the widget-free file operations their on-screen parts: the
// engine's progress window and the burner's insert-disc form. The GUI
// calls it once at start.
void RegisterFileOperationWidgets();
