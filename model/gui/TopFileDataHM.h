#pragma once

#include "FileDataHM.h"

class TXMLSAXAttributes;

// A file of a report's top-files list, made from the attributes of its
// "TopFile" element: no root, no parent, no database row; the path comes
// from the report.
class TTopFileDataHM : public TFileDataHM {
public:
    // Absent attributes give empty texts and zeros; a value that is not a
    // number raises EConvertError. Without "Size" the size comes from
    // "SizeLow" and "SizeHigh" (reports of earlier versions).
    explicit TTopFileDataHM(const TXMLSAXAttributes& pAttributes);
};
