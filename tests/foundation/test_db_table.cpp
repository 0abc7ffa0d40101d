// The table engine: header and root, record and field operations with their hooks, lookups,
// exception texts and chains.
#include <cstring>

#include "foundation/LCDBCellObject.h"
#include "foundation/LCDBTable.h"
#include "foundation/LCExceptions.h"
#include "platform/MessageBox.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/foundation/test_db_util.h"

namespace {

// Records every hook call as text; can make the field-insert hook fail.
class HookTable : public LCDBTable {
public:
    // InternalInit() has to run before fields are added, because a table without it has no header.
    // Calling it from this constructor is enough, since log and failInsField are already
    // initialised when the body starts.
    HookTable() { InternalInit(); }
    void OnInsField(DWORD i, DWORD n) override
    {
        log += "InsField(" + std::to_string(i) + "," + std::to_string(n) + ")";
        // The call is logged before the throw, so a refused insertion still leaves its entry in
        // log.
        if (failInsField)
            LCDBThrow(this, LCDBE_FIELDINDEX, "HookTable::OnInsField()", nullptr, "hook refused", std::string());
    }
    void OnInsRecord(DWORD i, DWORD n) override { log += "InsRecord(" + std::to_string(i) + "," + std::to_string(n) + ")"; }
    void OnDelRecord(DWORD i, DWORD n) override { log += "DelRecord(" + std::to_string(i) + "," + std::to_string(n) + ")"; }
    void OnDelField(DWORD i, DWORD n) override { log += "DelField(" + std::to_string(i) + "," + std::to_string(n) + ")"; }
    std::string log;
    bool failInsField = false;
};

}  // namespace

TEST(LCDBTable, NewTableHeaderAndRoot)
{
    LCDBTable t;
    // Until InternalInit() runs the header pointer is null, and asking for the header throws code
    // 5 instead of returning null.
    EXPECT_EQ(CatchDB([&] { t.GetHeader(); })->m_dwCode, 5u);
    t.InternalInit();
    EXPECT_EQ(t.m_nFields, 0u);
    EXPECT_EQ(t.m_nRecords, 0u);
    LCDBTable* h = t.GetHeader();
    EXPECT_STREQ(h->GetClassName(), "LCDBTableHeader");
    // The header is itself a table with the columns Name, Type and Desc. It holds one record per
    // field of the table it describes, so a table with no fields has a header with no records.
    EXPECT_EQ(h->m_nFields, 3u);
    EXPECT_EQ(h->m_nRecords, 0u);
    LCDBTable* root = h->GetHeader();
    EXPECT_STREQ(root->GetClassName(), "LCDBTableHeaderRoot");
    // The root is its own header, which ends the chain: t is described by h, h by root, and root
    // by itself. Its three records describe the three columns that h and root share.
    EXPECT_TRUE(root->IsOwnHeader());
    EXPECT_EQ(root->m_nFields, 3u);
    EXPECT_EQ(root->m_nRecords, 3u);
    const char* names[] = {"Name", "Type", "Desc"};
    const DWORD types[] = {LCDB_SZ, LCDB_TYPE, LCDB_SZ};
    const char* descs[] = {"Имя поля", "Тип поля", "Описание"};
    for (DWORD i = 0; i < 3; ++i) {
        EXPECT_STREQ(h->GetFieldName(i), names[i]);
        EXPECT_EQ(h->GetFieldType(i), types[i]);
        EXPECT_STREQ(h->GetFieldDesc(i), descs[i]);
    }
    EXPECT_TRUE(root->IsDerivedFrom("LCDBTableHeaderRoot"));
    EXPECT_TRUE(root->IsDerivedFrom("LCDBTable"));
    // The class check walks from a class up to its bases, so a plain table is not a header. The
    // name comparison below is case-sensitive.
    EXPECT_FALSE(t.IsDerivedFrom("LCDBTableHeader"));
    EXPECT_FALSE(t.IsDerivedFrom("lcdbtable"));
}

TEST(LCDBTable, RecordsInsertDeleteAndHooks)
{
    HookTable t;
    // Index 0 would be valid for an empty table, but without fields a record would have no cells,
    // so the insertion is refused with code 25.
    auto e = CatchDB([&] { t.InsRecord(0); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 25u);
    EXPECT_EQ(e->m_strStack, "LCDBTable::InsRecord()");

    t.AddField("A", LCDB_U32, "a");
    t.AddField("B", 11, "b");
    EXPECT_EQ(t.log, "InsField(0,1)InsField(1,1)");
    t.log.clear();
    EXPECT_EQ(t.AddRecord(), 0u);
    EXPECT_EQ(t.AddRecord(), 1u);
    // These two values mark the records, so that the later insertions and deletions show which
    // records moved and which went.
    t[0]["A"].SetValueAsU32(10);
    t[1]["A"].SetValueAsU32(11);
    EXPECT_EQ(t.InsRecord(2), 2u);  // one past the last appends
    // Inserting at 0 shifts the rest down: the new record becomes 0, the values 10 and 11 move to
    // records 1 and 2, and the empty appended record becomes 3.
    EXPECT_EQ(t.InsRecord(0), 0u);
    t[0][0].SetValueAsU32(9);
    EXPECT_EQ(t.log, "InsRecord(0,1)InsRecord(1,1)InsRecord(2,1)InsRecord(0,1)");
    EXPECT_EQ(t.m_nRecords, 4u);
    EXPECT_EQ(t.GetCellCount(), 8u);
    // The table has 4 records, so 4 would still be a valid insertion point and 5 is the first
    // index refused.
    EXPECT_EQ(CatchDB([&] { t.InsRecord(5); })->m_dwCode, 7u);

    // A bad count deletes nothing and calls no hook.
    t.log.clear();
    // Record 2 exists, but 2 + 5 runs past the 4 records. The range is refused as a whole with
    // code 8 and is not cut down to the two records that could go.
    e = CatchDB([&] { t.DelRecord(2, 5); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 8u);
    EXPECT_NE(e->m_strDetails.find("\n\tИндекс удаляемой записи:\t\t2\n\tКоличество удаляемых записей:\t5"),
              std::string::npos);
    EXPECT_EQ(t.m_nRecords, 4u);
    EXPECT_EQ(t.log, "");
    // Insertion accepts an index equal to the record count, deletion does not: with 4 records the
    // last index that can be deleted is 3.
    EXPECT_EQ(CatchDB([&] { t.DelRecord(4, 1); })->m_dwCode, 7u);

    // Removes the records holding 10 and 11. Left are the one with 9, still at 0, and the appended
    // empty one, which moves from 3 to 1.
    t.DelRecord(1, 2);
    EXPECT_EQ(t.log, "DelRecord(1,2)");
    EXPECT_EQ(t.m_nRecords, 2u);
    EXPECT_EQ(t[0][0].GetValueAsU32(), 9u);
    // Record 1 is the appended one whose cells were never set. Reading a cell without a value
    // throws code 23 and does not return a default.
    EXPECT_EQ(CatchDB([&] { t[1][0].GetValueAsU32(); })->m_dwCode, 23u);

    t.log.clear();
    EXPECT_EQ(t.DelAllRecords(), 2u);
    // A second call on the emptied table returns 0 and calls no hook, which is why the log below
    // holds a single DelRecord(0,2).
    EXPECT_EQ(t.DelAllRecords(), 0u);
    t.AddRecord();
    t.DelAll();
    // DelAll() removes the records before the fields, and both fields go in one hook call with a
    // count of 2.
    EXPECT_EQ(t.log, "DelRecord(0,2)InsRecord(0,1)DelRecord(0,1)DelField(0,2)");
    EXPECT_EQ(t.m_nFields, 0u);
    // The header must lose its records together with the fields, or it would describe columns that
    // no longer exist.
    EXPECT_EQ(t.GetHeader()->m_nRecords, 0u);
}

TEST(LCDBTable, AddFieldToFilledTable)
{
    LCDBTable t;
    t.InternalInit();
    t.AddField("Key", LCDB_SZ, "Ключ");
    t.AddField("Any", LCDB_UNDEFINED, "Что угодно");
    for (int r = 0; r < 3; ++r) {
        t.AddRecord();
        t[r][0].SetValueAsSZ(('k' + std::to_string(r)).c_str());
        t[r][1].SetValueAsU32(r);
    }
    // Adding a field to a table with records has to put a new cell at the end of every record, so
    // the cells of the later records move: 3 records of 2 cells become 3 of 3.
    t.AddField("Flag", 2, "Флаг");
    EXPECT_EQ(t.m_nFields, 3u);
    EXPECT_EQ(t.GetCellCount(), 9u);
    for (DWORD r = 0; r < 3; ++r) {
        // Cells are stored record by record, so a cell's index is record * field count + field.
        // With three fields the new column sits at cells 2, 5 and 8.
        EXPECT_EQ(CellBytes(t, r * 3 + 2), B({0x82, 0, 0, 0}));
        EXPECT_STREQ(t[r][0].GetValueAsSZ(), ('k' + std::to_string(r)).c_str());
        EXPECT_EQ(t[r][1].GetValueAsU32(), r);
    }
    // Header cells written by field insertion carry the inherited bit.
    LCDBTable* h = t.GetHeader();
    // The new field is record 2 of the header, which has three columns, so its name is at cell 2 *
    // 3 + 0 = 6 and its type at cell 7.
    EXPECT_EQ(CellBytes(*h, 6), B({0xCB, 0x01, 0, 0, 5, 0, 0, 0, 'F', 'l', 'a', 'g', 0}));
    EXPECT_EQ(CellBytes(*h, 7), B({0x81, 0x01, 0, 0, 0x02, 0, 0, 0}));
    EXPECT_STREQ(t.GetFieldDesc(2), "Флаг");
    EXPECT_EQ(t.GetFieldType(2), LCDB_BOOL);
    EXPECT_EQ(t.GetFieldType(0), LCDB_SZ);
}

TEST(LCDBTable, FailedAddFieldLeavesTableAsItWas)
{
    HookTable t;
    t.AddField("A", LCDB_U32, "a");
    t.AddRecord();
    t.AddRecord();
    t[1][0].SetValueAsU32(5);
    // The packed bytes cover the content as well as the counts, so a rollback that left a changed
    // cell or header record behind would show up here.
    const Bytes before = PackToBytes(t);
    t.failInsField = true;
    auto e = CatchDB([&] { t.AddField("B", LCDB_SZ, "b"); });
    ASSERT_TRUE(e);
    // The refusal comes from deep inside the insertion. Each method it passes through puts its own
    // name in front, so the outermost call stands first.
    EXPECT_EQ(e->m_strStack, "LCDBTable::AddField() > LCDBTable::InternalInsField() > HookTable::OnInsField()");
    // The flag matters to the caller: ReportError() ends the process for a fatal exception, while
    // after this one the table can still be used.
    EXPECT_FALSE(e->m_bFatal);
    EXPECT_EQ(t.m_nFields, 1u);
    EXPECT_EQ(t.GetHeader()->m_nRecords, 1u);
    EXPECT_EQ(t.GetCellCount(), 2u);
    EXPECT_EQ(PackToBytes(t), before);
    t.failInsField = false;
    // Adding the same field again must work, which also shows that the failed attempt left no
    // header record behind.
    t.AddField("B", LCDB_SZ, "b");
    EXPECT_EQ(t.m_nFields, 2u);
    EXPECT_EQ(t[1][0].GetValueAsU32(), 5u);
}

TEST(LCDBTable, FieldLookupsAndViews)
{
    LCDBTable t;
    t.InternalInit();
    t.AddField("Id", LCDB_U32, "Номер");
    t.AddField("Big", LCDB_U64, "Большое");
    t.AddField("Name", LCDB_SZ, "Имя");
    t.AddField("Kind", LCDB_TYPE, "Тип");
    EXPECT_EQ(t.FindField("Name"), 2u);
    // FindField() reports a missing name with LCDB_NOT_FOUND, while GetFieldIndex() and the index
    // by name throw code 12. The comparison is case-sensitive in each of them that is tried here
    // with another case.
    EXPECT_EQ(t.FindField("name"), LCDB_NOT_FOUND);
    auto e = CatchDB([&] { t.GetFieldIndex("Missing"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 12u);
    EXPECT_NE(e->m_strDetails.find("\n\tУказанное имя поля:\tMissing"), std::string::npos);
    EXPECT_EQ(CatchDB([&] { t["Missing"]; })->m_dwCode, 12u);
    EXPECT_EQ(CatchDB([&] { t.GetField(4); })->m_dwCode, 11u);
    EXPECT_EQ(CatchDB([] { LCDBField(nullptr, 0u); })->m_dwCode, 10u);
    EXPECT_EQ(CatchDB([] { LCDBRecord(nullptr, 0u); })->m_dwCode, 6u);
    // The table has no records yet, so even index 0 is out of range.
    EXPECT_EQ(CatchDB([&] { t[0]; })->m_dwCode, 7u);

    for (int r = 0; r < 5; ++r)
        t.AddRecord();
    t[0]["Id"].SetValueAsSZ("7");  // another type: skipped
    t[2]["Id"].SetValueAsU32(7);
    t[3]["Id"].SetValueAsU32(7);
    t[1]["Big"].SetValueAsU64(1ull << 40);
    t[4]["Name"].SetValueAsSZ("Вход");
    t[2]["Name"].SetValueAsSZ("Вход2");
    LCDBCellObject(t[3]["Kind"]).SetValueAsTYPE(12);
    // Records 2 and 3 both hold 7, and the search returns the first.
    EXPECT_EQ(t["Id"].FindValueAsU32(7), 2u);
    EXPECT_EQ(t["Id"].FindValueAsU32(8), LCDB_NOT_FOUND);
    // The low 32 bits of 1 << 40 are zero, so a comparison of only that half could not tell this
    // value from 0.
    EXPECT_EQ(t["Big"].FindValueAsU64(1ull << 40), 1u);
    // The whole string has to match: record 2 holds a longer text with the same beginning and
    // comes earlier, yet the result is 4.
    EXPECT_EQ(t["Name"].FindValueAsSZ("Вход"), 4u);
    EXPECT_EQ(t["Name"].FindValueAsSZ("вход"), LCDB_NOT_FOUND);
    // A null pointer looks for a cell without a value. Record 0 was given no Name, so it is the
    // first match.
    EXPECT_EQ(t["Name"].FindValueAsSZ(nullptr), 0u);
    EXPECT_EQ(t["Kind"].FindValueAsTYPE(0x0C), 3u);
    // The answer is 1 because record 0 has a value in Id and record 1 is the first without one.
    // The other columns are empty in record 0 and would give 0.
    EXPECT_EQ(FindRecordByKeySZ(nullptr, &t), 1u);
    EXPECT_STREQ(t["Big"].GetDesc(), "Большое");
    EXPECT_EQ(CatchDB([&] { t[1][4]; })->m_dwCode, 11u);
    // Going through the field skips the record check, so the error is the cell's, code 15. With 5
    // records of 4 fields the cells run from 0 to 19, and record 5 of field 0 would be cell 20.
    e = CatchDB([&] { t.GetField(0)[5]; });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 15u);
    EXPECT_EQ(e->m_strStack, "LCDBField::operator[]() > LCDBCell::LCDBCell()");
}

TEST(LCDBTable, CopyIsDeep)
{
    LCDBTable t;
    t.InternalInit();
    t.AddField("S", LCDB_SZ, "s");
    t.AddRecord();
    t[0][0].SetValueAsSZ("one");
    LCDBTable copy(t);
    // Both changes come after the copy, one to a value and one to the structure, so shared cells
    // or a shared header would show in the copy.
    t[0][0].SetValueAsSZ("changed");
    t.AddField("X", LCDB_U8, "x");
    EXPECT_STREQ(copy[0][0].GetValueAsSZ(), "one");
    EXPECT_EQ(copy.m_nFields, 1u);
    EXPECT_EQ(copy.GetHeader()->m_nRecords, 1u);
    EXPECT_NE(copy.GetHeader(), t.GetHeader());
    EXPECT_NE(copy.GetHeader()->GetHeader(), t.GetHeader()->GetHeader());
    // The copied root has to point to itself. If it kept the source's pointer, the copy would
    // depend on an object that goes away with the source.
    EXPECT_TRUE(copy.GetHeader()->GetHeader()->IsOwnHeader());
}

TEST(LCDBTableException, TypeMismatchReport)
{
    LCDBTable t;
    t.InternalInit();
    t.AddField("Count", LCDB_U32, "Количество");
    t.AddRecord();
    t[0][0].SetValueAsU32(3);
    // LCDBGuard() puts its own name in front of the stack of an exception that passes through it,
    // as the report's stack section shows.
    auto e = CatchDB([&] { LCDBGuard("Outer::Run()", [&] { t[0]["Count"].GetValueAsSZ(); }); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 22u);
    // The exception comes from a cell, so the report has a table section and a cell section with
    // the position, 0 and 0, and the field name taken from the header.
    EXPECT_EQ(e->BuildReport(),
              "Исключительная ситуация при работе с таблицей"
              "\n\nСообщение:\n\tОшибка несоответствия типов при чтении значения ячейки"
              "\n\nОписание:\n\tТекущий тип ячейки отличается от типа в запросе значения"
              "\n\nСтек:\n\tOuter::Run() > LCDBCell::GetValueAsSZ()"
              "\n\nТаблица:\n\tКласс:\t\t\tLCDBTable\n\tПолей:\t\t\t1\n\tЗаписей:\t\t\t1\n\tЯчеек:\t\t\t1"
              "\n\nЯчейка:\n\tТип:\t\t\t06\t(U32, DWORD)\n\tНаследование типа:\tДа\n\tРазмер значения:\t\tПостоянный"
              "\n\tНаличие значения:\tДа\n\tНаличие имени:\t\tНет\n\tНомер записи:\t\t0\n\tНомер поля:\t\t0"
              "\n\tИмя поля:\t\t\"Count\"\n\tИндекс в таблице:\t\t0"
              "\n\nДополнительная информация:\n\t<отсутствует>");
    char buf[16];
    UINT help = 7;
    EXPECT_TRUE(e->GetErrorMessage(buf, sizeof buf, &help));
    EXPECT_EQ(help, 0u);
    // A 16-byte buffer takes the first 15 bytes of the report and the terminator. The cut counts
    // bytes, not letters.
    EXPECT_EQ(std::string(buf), e->BuildReport().substr(0, 15));
    EXPECT_FALSE(e->GetErrorMessage(nullptr, 10));
    EXPECT_FALSE(e->GetErrorMessage(buf, 0));
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(LCDBTableException)));
    EXPECT_STREQ(e->GetRuntimeClass()->m_lpszClassName, "LCDBTableException");
}

TEST(LCDBTableException, MessagesAndDescriptionsPerCode)
{
    // The one given text ends up in different places depending on the code: for 1, 4, 7 and 99 it
    // is the message, for 20 and 31 the description.
    struct Case {
        DWORD code;
        const char* given;
        const char* message;
        const char* description;
    };
    // An empty text falls back to a fixed message where the code has one, as for 5, and otherwise
    // to a placeholder, as for the message of 4 and the description of 31. An unknown code keeps
    // its text and gets a general description.
    const Case cases[] = {
        {1, "inner text", "inner text", "Ошибка при работе с коллекцией данных таблицы"},
        {4, "", "<отсутствует>", "Ошибка при создании объекта заголовка"},
        {5, "", "Ошибка при обращении к заголовку", "Таблица имеет нулевой указатель на заголовок"},
        {7, "own", "own", "Индекс записи выходит за пределы допустимого диапазона"},
        {20, "why", "Ошибка при вычислении номера записи для ячейки", "why"},
        {31, "", "Ошибка при распаковке таблицы из двоичного значения ячейки", "<отсутствует>"},
        {99, "strange", "strange", "Неопределённая ошибка"},
    };
    for (const Case& c : cases) {
        // The exception is built without a table, so the report goes straight from the stack to
        // the extra details.
        LCDBTableException e(nullptr, c.code, "A::B()", "C::D()", c.given, "\n\tx");
        EXPECT_EQ(e.BuildReport(), std::string("Исключительная ситуация при работе с таблицей\n\nСообщение:\n\t") +
                                       c.message + "\n\nОписание:\n\t" + c.description +
                                       "\n\nСтек:\n\tA::B() > C::D()\n\nДополнительная информация:\n\tx")
            << c.code;
    }
    // Code 0 selects a short form: one fixed line with the details appended, without sections or
    // the stack.
    LCDBTableException internal(0, "X::Y()", "\n\tdetail");
    EXPECT_EQ(internal.BuildReport(), "LCDBTableException: Error on table work\n\tdetail");
    LCDBTableException bare(nullptr, 5, nullptr, nullptr, "", "");
    EXPECT_NE(bare.BuildReport().find("\n\nСтек:\n\t<нет данных>"), std::string::npos);
}

TEST(LCDBTableException, ChainOuterFirstAndConversion)
{
    // The exception must be on the heap, since Delete() releases it at the end.
    auto* e = new LCDBTableException(3, "C::c()", std::string());
    LCDBTableException::AddToStack(e, "B::b()");
    LCDBTableException::AddToStack(e, "A::a()");
    EXPECT_EQ(e->m_strStack, "A::a() > B::b() > C::c()");
    e->Delete();

    // Another exception is replaced by one of the operation's code carrying its message.
    auto converted = CatchDB([] {
        try {
            LCThrowBoundException();
        } catch (CException* inner) {
            LCDBRethrow(inner, nullptr, LCDBE_TABLECOLLECTION, "LCDBTable::X()", "LCCollectVSE::InsElem()", "\n\td");
        }
    });
    ASSERT_TRUE(converted);
    // The bound exception has no table code of its own, so it takes the code passed to
    // LCDBRethrow(), and its text becomes the message.
    EXPECT_EQ(converted->m_dwCode, 1u);
    EXPECT_EQ(converted->m_strMessage, "LCBoundException: Index of array or collection is outside from limits");
    EXPECT_EQ(converted->m_strStack, "LCDBTable::X() > LCCollectVSE::InsElem()");

    // A table exception with a code goes on with the method in front.
    auto passed = CatchDB([] {
        try {
            LCDBThrow(LCDBE_CELLINDEX, "LCDBCell::LCDBCell()", std::string());
        } catch (CException* inner) {
            LCDBRethrow(inner, nullptr, LCDBE_TABLECOLLECTION, "LCDBTable::X()", "ignored", std::string());
        }
    });
    // The code stays 15 and does not become the 1 passed above. The inner name is dropped too,
    // because the stack already says where the exception started.
    EXPECT_EQ(passed->m_dwCode, 15u);
    EXPECT_EQ(passed->m_strStack, "LCDBTable::X() > LCDBCell::LCDBCell()");
}

TEST(LCDBTableException, ReportShowsTheBoxAndAFatalOneEndsTheProcess)
{
    // The recorder has to exist before ReportError() runs, so that the box is recorded and can be
    // examined.
    MsgBoxRecorder boxes;
    LCDBTableException e(nullptr, 7, "LCDBRecord::LCDBRecord()", nullptr, "", "");
    e.ReportError(MB_ICONHAND);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, e.BuildReport());
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONHAND);

    LCDBTableException fatal(nullptr, 1, "LCDBTable::InternalInsField()", nullptr, "", "");
    fatal.m_bFatal = true;
    // The exit check runs the statement in a child process, so ending that process with code 1
    // does not stop the other tests.
    EXPECT_EXIT(fatal.ReportError(), ::testing::ExitedWithCode(1), "");
}

TEST(LCDBTable, IntegerIndexesOfAnyWidth)
{
    LCDBTable t;
    t.InternalInit();
    t.AddField("A", LCDB_U32, "");
    t.AddRecord();
    // The index operators also accept a name, and a literal 0 can convert to a null pointer.
    // Indexes of other integer types and the plain 0 below must all compile and select by
    // position.
    const size_t r = 0;
    const long f = 0;
    t[r][f].SetValueAsU32(4);
    EXPECT_EQ(t[0][0].GetValueAsU32(), 4u);
    EXPECT_EQ(LCDBField(&t, 0).FindValueAsU32(4), 0u);
    EXPECT_EQ(t[0]["A"].GetValueAsU32(), 4u);
}

TEST(LCDBTable, AddFieldRollsBackOnAnyHookException)
{
    // This hook throws an exception that is not a table exception, so the rollback must not depend
    // on catching only LCDBTableException.
    struct Refusing : LCDBTable {
        Refusing() { InternalInit(); }
        void OnInsField(DWORD, DWORD) override
        {
            if (refuse)
                LCThrowBoundException();
        }
        bool refuse = false;
    } t;
    t.AddField("A", LCDB_U8, "");
    t.AddRecord();
    t.refuse = true;
    auto e = CatchDB([&] { t.AddField("B", LCDB_U8, ""); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 1u);
    EXPECT_EQ(e->m_strMessage, "LCBoundException: Index of array or collection is outside from limits");
    // The foreign exception carries no method names, so the stack ends at InternalInsField() and,
    // unlike with HookTable, does not name the hook.
    EXPECT_EQ(e->m_strStack, "LCDBTable::AddField() > LCDBTable::InternalInsField()");
    EXPECT_EQ(t.m_nFields, 1u);
    EXPECT_EQ(t.GetCellCount(), 1u);
    EXPECT_EQ(t.GetHeader()->m_nRecords, 1u);
}
