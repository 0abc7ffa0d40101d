/*
 * Checks how error records, system error codes and exceptions turn into text and message boxes.
 * The texts are compared whole, with tabs and placeholders, so a change of layout fails here as
 * well as a change of wording. Tests that show a box create a MsgBoxRecorder first and then read
 * the type, caption or text it kept. Exceptions that are really thrown are caught by pointer and
 * must be released with Delete().
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/LCErrMsg.h"
#include "foundation/LCErrRecord.h"
#include "foundation/LCExceptions.h"
#include "platform/MessageBox.h"
#include "tests/common/MsgBoxRecorder.h"

TEST(LCErrRecord, EmptyRecordFullText)
{
    // No code, no class and no text: each part that lacks a value gets a placeholder, and the line
    // with the system description is left out.
    LCErrRecord rec(0, 0, nullptr, "", LC_ERRSTYLE_NOTHROW);
    EXPECT_EQ(rec.Format(),
              "Текст сообщения: -\n\n"
              "Дополнительно:\n"
              "\tСтек: Неопределён\n"
              "\tКласс-источник ошибки: Неопределён\n"
              "\tКласс-обработчик ошибки: Неопределён\n"
              "\tСистемный код ошибки: Неопределён или неуказан");
}

TEST(LCErrRecord, SystemCodeFiveAndClassNames)
{
    // A nonzero system code is written in decimal and in hexadecimal and adds a description line.
    // The handler class is not a constructor argument and is set separately.
    LCErrRecord rec(3, 5, "LCCollect", "Индекс элемента", LC_ERRSTYLE_THROW);
    rec.m_pszHandlerClass = "LCAColor";
    EXPECT_EQ(rec.Format(),
              "Индекс элемента\n"
              "Дополнительно:\n"
              "\tСтек: Неопределён\n"
              "\tКласс-источник ошибки: LCCollect\n"
              "\tКласс-обработчик ошибки: LCAColor\n"
              "\tСистемный код ошибки: 5 (0005H)\n"
              "\tОписание: Отказано в доступе.");
    EXPECT_STREQ(rec.m_pszCaption, "Сообщение об ошибке");
}

TEST(LCErrRecord, ShowUsesIconOfTheThrowBit)
{
    MsgBoxRecorder boxes;
    EXPECT_EQ(LCErrStyleForMode(LC_ERRMODE_SHOW), 48u);
    // The throw bit changes the icon from the warning sign, 48, to the error sign, 16.
    EXPECT_EQ(LCErrStyleForMode(LC_ERRMODE_SHOW | LC_ERRMODE_THROW), 16u);
    LCErrRecord rec(1, 0, "LCMem", "x", LCErrStyleForMode(LC_ERRMODE_SHOW | LC_ERRMODE_THROW));
    EXPECT_EQ(rec.Show(), IDOK);
    ASSERT_EQ(boxes.Count(), 1u);
    // Show() adds the modal and foreground flags itself, so the style in the record holds only the
    // icon.
    EXPECT_EQ(boxes.Last().type, 16u | MB_TASKMODAL | MB_SETFOREGROUND);
    EXPECT_EQ(boxes.Last().caption, "Сообщение об ошибке");
    EXPECT_EQ(boxes.Last().text, rec.Format());
}

TEST(LCErrMsg, FormatWithAndWithoutPrefix)
{
    LCErrMsg msg(5);
    std::string out;
    EXPECT_EQ(msg.Format(nullptr, out), "Системный код ошибки:\n\t5 (0005H)\nОписание:\n\tОтказано в доступе.");
    // An empty prefix counts as none, otherwise the text would start with two blank lines.
    EXPECT_EQ(msg.Format("", out), "Системный код ошибки:\n\t5 (0005H)\nОписание:\n\tОтказано в доступе.");
    EXPECT_EQ(msg.Format("Во время выполнения функции CloseHandle() произошла ошибка.", out),
              "Во время выполнения функции CloseHandle() произошла ошибка.\n\n"
              "Системный код ошибки:\n\t5 (0005H)\nОписание:\n\tОтказано в доступе.");
    // A code the system has no text for leaves the description empty, but the heading stays, so
    // the layout is the same for known and unknown codes.
    LCErrMsg unknown(0x12345678);
    EXPECT_EQ(unknown.m_strDesc, "");
    EXPECT_EQ(unknown.Format(nullptr, out), "Системный код ошибки:\n\t305419896 (12345678H)\nОписание:\n\t");

    MsgBoxRecorder boxes;
    msg.Show("p", "LCARC::EnableProcessTokenPrivilege()");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().type, 0x12030u);
    EXPECT_EQ(boxes.Last().caption, "LCARC::EnableProcessTokenPrivilege()");
}

TEST(LCExceptions, MessagesIntoSmallBuffers)
{
    LCBoundException e;
    char buf[10];
    UINT help = 99;
    ASSERT_TRUE(e.GetErrorMessage(buf, 10, &help));
    // Ten bytes hold nine characters and the terminator. A text that was cut still counts as
    // success.
    EXPECT_STREQ(buf, "LCBoundEx");
    EXPECT_EQ(help, 0u);
    // With room for one byte only the terminator fits, and the call still succeeds. A size of 0
    // has no room even for that and fails.
    char one[1] = {'x'};
    ASSERT_TRUE(e.GetErrorMessage(one, 1));
    EXPECT_EQ(one[0], '\0');
    EXPECT_FALSE(e.GetErrorMessage(buf, 0));
    EXPECT_FALSE(e.GetErrorMessage(nullptr, 10));
}

TEST(LCExceptions, TextsClassesAndThrowers)
{
    struct Case {
        void (*thrower)();
        const CRuntimeClass* cls;
        const char* text;
    };
    const Case cases[] = {
        {[] { LCThrowBoundException(); }, RUNTIME_CLASS(LCBoundException),
         "LCBoundException: Index of array or collection is outside from limits"},
        {[] { LCThrowOverflowException(); }, RUNTIME_CLASS(LCOverflowException),
         "LCOverflowException: Result of operation is outside from limits"},
        {[] { LCThrowBufferException(); }, RUNTIME_CLASS(LCBufferException),
         "LCBufferException: Buffer size or start position is invalid"},
        {[] { LCThrowCollectionException(); }, RUNTIME_CLASS(LCCollectionException),
         "LCCollectionException: Invalid using collection"},
        {[] { LCThrowUserException(); }, RUNTIME_CLASS(LCUserException), ""},
    };
    for (const auto& c : cases) {
        try {
            c.thrower();
            // Reached only if the thrower returns. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no throw";
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(c.cls));
            EXPECT_STREQ(e->GetRuntimeClass()->m_lpszClassName, c.cls->m_lpszClassName);
            // Checks the direct base, so a class placed between one of these and CException would
            // fail here although IsKindOf() would still hold.
            EXPECT_EQ(e->GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CException));
            EXPECT_EQ(e->GetErrorText(), c.text);
            e->Delete();
        }
    }
}
