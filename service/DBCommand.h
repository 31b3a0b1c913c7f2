#pragma once

#include "DBType.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

// A statement kept with its positional parameters, prepared once by the
// database writer and run many times with new values. The command only holds
// text and values; the writer runs it on its connection.

enum TDBParamType { pt_Integer, pt_BigInt, pt_WideText, pt_Double };
enum TDBParamDirection { pd_Input, pd_Output, pd_ReturnValue };
enum TDBCommandType { cmd_Text, cmd_StoredProc };

struct TDBParameter {
    QString Name;
    TDBParamType Type = pt_Integer;
    int Size = 4;
    TDBParamDirection Direction = pd_Input;
    QVariant Value;
};

// One statement to send: text and the values of its "?" markers.
struct TDBStatement {
    QString SQL;
    QVariantList Values;
    bool WithRecords = false;
};

class TDBCommand {
public:
    explicit TDBCommand(bool onRootConnection = false) : FRootConnection(onRootConnection) {}

    const QString& CommandText() const { return FText; }
    void SetCommandText(const QString& text) { FText = text; }
    TDBCommandType CommandType() const { return FType; }
    void SetCommandType(TDBCommandType type) { FType = type; }
    bool OnRootConnection() const { return FRootConnection; }
    // A statement run many times inside one transaction stays prepared there
    // (see TDBConnection::ExecuteKept).
    bool KeepPrepared() const { return FKeepPrepared; }
    void SetKeepPrepared(bool keep) { FKeepPrepared = keep; }

    int ParamCount() const { return FParams.size(); }
    TDBParameter& Param(int index) { return FParams[index]; }
    const TDBParameter& Param(int index) const { return FParams[index]; }
    // -1 when there is none of that name (compared ignoring case).
    int IndexOf(const QString& name) const;
    void Append(const TDBParameter& parameter) { FParams.append(parameter); }
    void Append(const QString& name, TDBParamType type, int size, TDBParamDirection direction = pd_Input);
    // Removes the parameter of that name; false when there is none.
    bool Delete(const QString& name);
    void Clear() { FParams.clear(); }
    // Values are assigned by position; a missing position raises
    // EInvalidArgumentValue.
    void SetValue(int index, const QVariant& value);
    QVariant Value(int index) const;
    QStringList ParamNames() const;

    // The values of the input parameters, in order, typed as their
    // parameters are declared (64-bit numbers stay whole).
    QVariantList InputValues() const;

    // The statements that run the command on the dialect. A text command is
    // its text with the input values. A procedure is called the way the
    // dialect's driver hands back its result as a row: Firebird
    // "EXECUTE PROCEDURE", MySQL the values in session variables and then
    // "CALL", SQL Server an EXEC that selects the return value, Oracle an
    // anonymous block.
    QList<TDBStatement> Statements(TDBType dialect, bool withRecords) const;

private:
    QString FText;
    TDBCommandType FType = cmd_Text;
    bool FRootConnection;
    bool FKeepPrepared = false;
    QList<TDBParameter> FParams;
};
using TDBCommandPtr = std::shared_ptr<TDBCommand>;
