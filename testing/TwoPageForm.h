#pragma once
// A shown form with two pages for the tests of the editors' field checks;
// the checked controls sit on the second page.
#include <QApplication>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace VmTest {

struct TTwoPageForm
{
    TTwoPageForm()
    {
        form.resize(400, 300);
        auto *layout = new QVBoxLayout(&form);
        pages = new QTabWidget(&form);
        layout->addWidget(pages);
        first = new QWidget;
        second = new QWidget;
        new QVBoxLayout(second);
        pages->addTab(first, QStringLiteral("Первая"));
        pages->addTab(second, QStringLiteral("Вторая"));
        form.show();
        QApplication::setActiveWindow(&form);
    }
    template <class T>
    T *Add(T *control)
    {
        second->layout()->addWidget(control);
        control->show();
        return control;
    }

    QWidget form;
    QTabWidget *pages;
    QWidget *first;
    QWidget *second;
};

} // namespace VmTest
