#pragma once
// A form whose fields may be taller than the screen builds them on the page
// that this returns. The page lies in a scrolling area that fills the host,
// so the form keeps its designed size and the buttons outside the host stay
// in sight. A field of the page that takes the focus is scrolled into view.
class QWidget;

QWidget *ZScrollingPage(QWidget *AHost);
