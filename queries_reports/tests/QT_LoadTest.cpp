// The query-list form without a server: F1 pressed in it opens the help
// topic of the kind it was opened for.
#include "queries_reports/QT_Load.h"
#include "foundation/ZHelp.h"
#include "queries_reports/QLT.h"
#include "session/TZSession.h"
#include "session/ZHelpGuide.h"
#include "testing/QueryTemplates.h"
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(QueryListForm, F1OpensTheTopicOfTheKind)
{
    // The editor is given the same template set as the form, so both work on one shared
    // templates.tmp.
    TZSession session;
    TTemplates templates;
    TfrmQLT editor;
    editor.SetQueryTmp(&templates.tmp);
    TfrmQT_Load form(session, templates.tmp, &editor);
    TZHelpKey helpKey;
    // The help-key filter sits on the whole application, so an F1 press in Edit_Name becomes a
    // help request; it is removed after the loop.
    qApp->installEventFilter(&helpKey);
    QList<qint32> asked;
    // The help routine is swapped for one that only records the topic asked, and the previous
    // routine is put back at the end.
    const TZHelpRoutine previous = ZSetHelpRoutine([&](qint32 topic) { asked << topic; });
    form.show();
    QApplication::setActiveWindow(&form);

    const struct
    {
        quint8 Kind;
        const char *Page;
    } cases[] = {
        {qtQueryList, "querylists.html"},          {qtRepPrep1, "reports.html#drugs"},
        {qtRepPrep2, "reports.html#drugpatients"}, {qtOLAP, "olap.html"},
        {qtQueryTest, "querylists.html"},          {qtQueryListExt, "querylists.html#fields"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        form.Load_QT_Type(c.Kind);
        form.Edit_Name->setFocus();
        // The list is cleared for each kind, so exactly one topic per key press is checked;
        // qtQueryTest shares the plain query-list page.
        asked.clear();
        QTest::keyClick(form.Edit_Name, Qt::Key_F1);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(ZHelpPageName(asked.first()), QString::fromLatin1(c.Page));
    }
    ZSetHelpRoutine(previous);
    qApp->removeEventFilter(&helpKey);
}
