#pragma once

#include <QString>

#include <functional>

// Pads a text on the right until it is as wide as the given number of blanks.
using THintPadder = std::function<QString(const QString& text, int widthInBlanks)>;

// Helpers of the folder model's nodes that need no node.
class TBaseHierarchicalObjectData {
public:
    TBaseHierarchicalObjectData() = delete;

    // One or more tool-tip lines, each ended by CR LF. Without a value: the
    // caption alone. With a value: caption + " :" padded to 30 blanks, then
    // the value; a value holding runs of three blanks is split there, the
    // first part on the caption line and each further part on a line of its
    // own behind an empty, equally padded caption.
    static QString FormatHintLine(const QString& caption);
    static QString FormatHintLine(const QString& caption, const QString& value);

    // The GUI sets a padder that measures in the hint font; the default pads
    // with blanks by character count.
    static void SetHintPadder(THintPadder padder);
};
