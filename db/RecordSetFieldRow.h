#pragma once

#include "DBConnection.h"
#include "SizeData.h"

// The current row of a record set as the size values read it.
class TRecordSetFieldRow : public IFieldRow {
public:
    explicit TRecordSetFieldRow(const TDBRecordSet* recordSet) : fRecordSet(recordSet) {}
    bool HasRecord() const override { return fRecordSet && fRecordSet->Active() && !fRecordSet->Eof(); }
    QVariant Field(int index) const override { return fRecordSet->Field(index); }
    int FieldCount() const override { return fRecordSet ? fRecordSet->FieldCount() : 0; }

private:
    const TDBRecordSet* fRecordSet;
};
