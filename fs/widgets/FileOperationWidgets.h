#pragma once

// Hands the widget-free file operations their on-screen parts: today the
// burner's insert-disc form. The GUI calls it once at start.
void RegisterFileOperationWidgets();
