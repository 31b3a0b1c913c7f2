/*
 * Turns a command, either plain SQL text or a procedure name with an ordered parameter list, into
 * the statements a given database dialect needs to run it. Parameters are appended and given
 * values by index; Statements then builds the SQL and pairs it with the input values converted to
 * their declared types. Markers are positional, so the order of the parameter list is also the
 * order of binding.
 */
#include "DBCommand.h"

#include "Exceptions.h"

namespace {

QVariant Typed(const TDBParameter& p)
{
    // A null still carries its declared type, so the driver receives a typed NULL instead of an
    // invalid value.
    if (p.Value.isNull()) {
        switch (p.Type) {
        case pt_Integer:
            return QVariant(QMetaType(QMetaType::Int));
        case pt_BigInt:
            return QVariant(QMetaType(QMetaType::LongLong));
        case pt_Double:
            return QVariant(QMetaType(QMetaType::Double));
        case pt_WideText:
            return QVariant(QMetaType(QMetaType::QString));
        }
    }
    // Converts to the declared type whatever the caller stored: the text "42" in a pt_Integer
    // parameter is bound as the number 42.
    switch (p.Type) {
    case pt_Integer:
        return QVariant(p.Value.toInt());
    case pt_BigInt:
        return QVariant(p.Value.toLongLong());
    case pt_Double:
        return QVariant(p.Value.toDouble());
    case pt_WideText:
        return QVariant(p.Value.toString());
    }
    return p.Value;
}

// A session variable per procedure parameter: "@name" becomes "@hm_name".
QString SessionVariable(const TDBParameter& p)
{
    QString name = p.Name;
    while (name.startsWith('@'))
        name.remove(0, 1);
    return QStringLiteral("@hm_") + name;
}

// A count of 3 gives "?, ?, ?"; 0 gives an empty string.
QString Markers(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

// Case is ignored, and with duplicate names the first one is found.
int TDBCommand::IndexOf(const QString& name) const
{
    for (int i = 0; i < FParams.size(); ++i)
        if (FParams[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The value starts as null, so a parameter that is not set afterwards is bound as NULL. Names are
// not checked for duplicates.
void TDBCommand::Append(const QString& name, TDBParamType type, int size, TDBParamDirection direction)
{
    FParams.append(TDBParameter{name, type, size, direction, QVariant()});
}

bool TDBCommand::Delete(const QString& name)
{
    const int i = IndexOf(name);
    if (i < 0)
        return false;
    // Later parameters move down by one, so indexes obtained earlier must be looked up again.
    FParams.removeAt(i);
    return true;
}

void TDBCommand::SetValue(int index, const QVariant& value)
{
    // Writing outside the list throws, whereas Value answers an invalid QVariant for such an
    // index.
    if (index < 0 || index >= FParams.size())
        throw EInvalidArgumentValue(
            QStringLiteral("The command \"%1\" has no parameter %2.").arg(FText).arg(index));
    FParams[index].Value = value;
}

QVariant TDBCommand::Value(int index) const
{
    return index >= 0 && index < FParams.size() ? FParams[index].Value : QVariant();
}

QStringList TDBCommand::ParamNames() const
{
    QStringList names;
    for (const TDBParameter& p : FParams)
        names << p.Name;
    return names;
}

QVariantList TDBCommand::InputValues() const
{
    QVariantList values;
    // Output and return parameters are skipped, so this list can be shorter than the parameter
    // list.
    for (const TDBParameter& p : FParams)
        if (p.Direction == pd_Input)
            values << Typed(p);
    return values;
}

QList<TDBStatement> TDBCommand::Statements(TDBType dialect, bool withRecords) const
{
    // Plain text goes out unchanged for each dialect; only procedure calls differ.
    if (FType == cmd_Text)
        return {TDBStatement{FText, InputValues(), withRecords}};
    const QVariantList values = InputValues();
    switch (dialect) {
    case FIREBIRD:
        // The output values come back as the row of the call.
        return {TDBStatement{QStringLiteral("EXECUTE PROCEDURE %1(%2)").arg(FText, Markers(values.size())),
                             values, true}};
    case MY_SQL: {
        // A prepared CALL hands no result row back through the driver; the
        // values are bound into session variables and the plain CALL then
        // answers its row.
        QStringList sets, args;
        // Skips the same parameters as InputValues, so each "=?" meets its value. Inputs "@id" and
        // "@name" of P give "SET @hm_id=?, @hm_name=?" and then "CALL P(@hm_id, @hm_name)". Both
        // must run in this order on one connection, because session variables belong to it.
        for (const TDBParameter& p : FParams) {
            if (p.Direction != pd_Input)
                continue;
            sets << SessionVariable(p) + QStringLiteral("=?");
            args << SessionVariable(p);
        }
        QList<TDBStatement> list;
        if (!sets.isEmpty())
            list << TDBStatement{QStringLiteral("SET ") + sets.join(QStringLiteral(", ")), values, false};
        list << TDBStatement{
            QStringLiteral("CALL %1(%2)").arg(FText, args.join(QStringLiteral(", "))), {}, true};
        return list;
    }
    case MS_SQL_SERVER: {
        // The return value is selected as a row.
        QString ret;
        for (const TDBParameter& p : FParams)
            if (p.Direction == pd_ReturnValue)
                ret = p.Name;
        // NOCOUNT keeps row-count messages from arriving ahead of the result.
        QString sql = QStringLiteral("SET NOCOUNT ON; ");
        if (ret.isEmpty())
            return {TDBStatement{sql + QStringLiteral("EXEC %1 %2").arg(FText, Markers(values.size())),
                                 values, withRecords}};
        // With return parameter "r" and two inputs, P becomes "DECLARE @r int; EXEC @r = P ?, ?;
        // SELECT @r AS r". Records are then requested whatever the caller passed, since the value
        // arrives as a row.
        sql += QStringLiteral("DECLARE @%1 int; EXEC @%1 = %2 %3; SELECT @%1 AS %1")
                   .arg(ret, FText, Markers(values.size()));
        return {TDBStatement{sql, values, true}};
    }
    case ORACLE: {
        // Every parameter has its marker, the output value included.
        return {TDBStatement{QStringLiteral("BEGIN %1(%2); END;").arg(FText, Markers(FParams.size())), values,
                             withRecords}};
    }
    default:
        return {TDBStatement{QStringLiteral("CALL %1(%2)").arg(FText, Markers(values.size())), values,
                             withRecords}};
    }
}
