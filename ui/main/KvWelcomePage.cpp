// The main window's welcome page: caption, three links, the notebook with the product page, the script
// help and the program's own introduction page.
#include "ui/main/KvFormMain.h"

#include "ui/CommandGuard.h"
#include "ui/look/KvSkinData.h"
#include "ui/KvUiDataModule.h"

#include <Qsci/qsciscintilla.h>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A label that acts as a link: the three welcome links switch the notebook page by their tag.
class TKvLinkLabel : public QLabel {
public:
    // The tag is stored as a property and is also what the click passes on.
    TKvLinkLabel(const QString &name, const QString &caption, int tag, std::function<void(int)> onClick)
        : QLabel(caption), FTag(tag), FOnClick(std::move(onClick))
    {
        setObjectName(name);
        setProperty("link", true);
        setProperty("tag", tag);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
    }

protected:
    // Fires only when the left button is released inside the label, so dragging off the label
    // cancels the click.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            FOnClick(FTag);
    }

private:
    int FTag;
    std::function<void(int)> FOnClick;
};

const char *const FirstPageHtml = R"(
<h3>特性：</h3>
<p>1、Sqlite3加密功能的完整实现<br>
2、可视化DTS编辑<br>
3、方便的使用方法<br>
4、Sql代码语法高亮，多语句同<br>
时执行，识别多结果集返回<br>
3、强大的脚本支持方案</p>
<h3>产品信息：</h3>
<p>硬件要求：任何能运行桌面 Linux 的计算机，内存 512MB 以上<br>
系统要求：带图形桌面的 Linux 系统（X11 或 Wayland）<br>
软件类型：免费软件<br>
软件语言：简体中文<br>
版权所有：Orvandel 开发组</p>
<h3>软件协议：</h3>
<p>完全免费</p>
<h3>软件使用许可协议：</h3>
<p>本软件为免费软件。任何个人或单位均可免费使用、复制和分发本软件，无需支付任何费用，也无需事先取得许可。
分发时请保持软件完整，不得修改、删除本协议及版权信息，不得将本软件单独出售或捆绑收费。</p>
<p>本软件按“现状”提供，不附带任何明示或暗示的担保。使用本软件造成的任何数据丢失或其他损失，
作者不承担任何责任。操作重要数据库之前，请先做好备份。</p>
<p>使用、复制或分发本软件，即表示您同意本协议的全部条款。</p>
)";

} // namespace

// The notebook pages are added in the order 0 front page, 1 help, 2 blog. Each link's tag is used
// directly as the page index, so this order must match the tags.
QWidget *TKvFormMain::CreateWelcomePage()
{
    auto *page = new QWidget;
    page->setObjectName("bsSkinTabSheet1");
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 10, 12, 8);
    layout->setSpacing(8);

    auto *caption = new QLabel("欢迎使用Orvandel");
    caption->setObjectName("WelcomeCaption");
    caption->setProperty("role", "caption");
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);

    auto *links = new QHBoxLayout;
    links->addStretch();
    // Every link click runs through RunCommand, carrying the link's tag.
    const auto onClick = [this](int tag) { RunCommand([&] { bsSkinLinkLabel1Click(tag); }); };
    links->addWidget(new TKvLinkLabel("bsSkinLinkLabel1", "首页", 0, onClick));
    links->addSpacing(24);
    links->addWidget(new TKvLinkLabel("bsSkinLinkLabel2", "帮助", 1, onClick));
    links->addSpacing(24);
    links->addWidget(new TKvLinkLabel("bsSkinLinkLabel3", "作者博客", 2, onClick));
    links->addStretch();
    layout->addLayout(links);

    bsSkinNotebook1 = new QStackedWidget;
    bsSkinNotebook1->setObjectName("bsSkinNotebook1");

    auto *first = new QTextBrowser;
    first->setObjectName("First");
    // Laid out once, in the skin's face: set before the style sheet reaches the page, the text would be laid
    // out in the desktop's face (and a fallback face for the Chinese) and then again.
    first->ensurePolished();
    first->setHtml(FirstPageHtml);
    bsSkinNotebook1->addWidget(first);

    // The help page's topics and code view are made when the page is first shown (FillHelpPage).
    FHelpPage = new QSplitter(Qt::Horizontal);
    FHelpPage->setObjectName("Help");
    bsSkinNotebook1->addWidget(FHelpPage);

    WebBrowser = new QTextBrowser;
    WebBrowser->setObjectName("Blog");
    // Clicking a link leaves the loaded page in place instead of navigating inside the browser.
    WebBrowser->setOpenLinks(false);
    bsSkinNotebook1->addWidget(WebBrowser);
    // Stretch factor 1 gives the notebook all spare height between the links and the credit line.
    layout->addWidget(bsSkinNotebook1, 1);

    auto *credit = new QLabel("Orvandel 开发组 版权所有 · 免费软件，欢迎自由分发");
    credit->setObjectName("WelcomeCredit");
    credit->setAlignment(Qt::AlignCenter);
    layout->addWidget(credit);
    return page;
}

void TKvFormMain::FillHelpPage()
{
    // The help page is built once; a non-null bsSkinTreeView2 marks it as done.
    if (bsSkinTreeView2)
        return;
    bsSkinTreeView2 = new QTreeWidget(FHelpPage);
    bsSkinTreeView2->setObjectName("bsSkinTreeView2");
    bsSkinTreeView2->setHeaderHidden(true);
    bsSkinTreeView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *topics = new QTreeWidgetItem(bsSkinTreeView2, {"辅助脚本帮助"});
    new QTreeWidgetItem(topics, {"脚本基本函数"});
    new QTreeWidgetItem(topics, {"脚本窗体的使用"});
    auto *samples = new QTreeWidgetItem(topics, {"脚本例程注释"});
    new QTreeWidgetItem(samples, {"UseFrmScript.Zfs"});
    new QTreeWidgetItem(samples, {"UseFrmScript2.Zfs"});
    bsSkinTreeView2->expandAll();
    EdtCode = new QsciScintilla(FHelpPage);
    EdtCode->setObjectName("EdtCode");
    // The code view uses the data module's Pascal lexer.
    EdtCode->setLexer(&UiDataModule().SynPasSyn1);
    EdtCode->setUtf8(true);
    FHelpPage->addWidget(bsSkinTreeView2);
    FHelpPage->addWidget(EdtCode);
    // Starting widths in pixels: 185 for the topic tree and 500 for the code view.
    FHelpPage->setSizes({185, 500});
    connect(bsSkinTreeView2, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { RunCommand([&] { bsSkinTreeView2Change(node); }); });
}

void TKvFormMain::bsSkinLinkLabel1Click(int tag)
{
    // The help page is built before the switch, so page 1 is never shown empty.
    if (tag == 1)
        FillHelpPage();
    bsSkinNotebook1->setCurrentIndex(tag);
    // The blog is loaded only on its first showing; later clicks only switch pages.
    if (tag == 2 && !WebPageShown) {
        WebPageShown = true;
        // UI resources are set up before the page is read from its resource path.
        InitUiResources();
        QFile page(":/ui/blog.html");
        page.open(QIODevice::ReadOnly);
        WebBrowser->setHtml(QString::fromUtf8(page.readAll()));
    }
}
