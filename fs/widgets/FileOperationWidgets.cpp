#include "FileOperationWidgets.h"

#include "DiscBurner.h"
#include "InsertDiscForm.h"

void RegisterFileOperationWidgets()
{
    TKovDiscBurner::SetInsertDiscFormMaker(&TInsertDiscForm::Execute);
}
