// SPDX-License-Identifier: MIT
// The main window's decisions without a web engine: the platform's link and form rules, then
// its origins, then what may leave for the desktop; failures; the names downloads get; what
// pages may ask for.
#include "main/browsing.h"
#include "main/downloadrow.h"
#include "main/navigationpolicy.h"
#include "main/webdownload.h"
#include "main/webview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using NavigationPolicy::Kind;
Q_DECLARE_METATYPE(NavigationPolicy::Kind)
using Feature = WebView::Feature;
using Permission = WebView::Permission;
Q_DECLARE_METATYPE(Feature)
Q_DECLARE_METATYPE(Permission)

namespace {

const NavigationPolicy::Origins Platform{QStringLiteral("http://school.test:8080/"),
                                         {QStringLiteral("video.trusted.test")}};
const QString Base = Platform.baseUrl;

} // namespace

class TstNavigation : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void origins_data();
    void origins();
    void failures_data();
    void failures();
    void sessionPages_data();
    void sessionPages();
    void downloadNames_data();
    void downloadNames();
    void uniqueFiles_data();
    void uniqueFiles();
    void downloadProgress_data();
    void downloadProgress();
    void permissions_data();
    void permissions();
};

void TstNavigation::decide_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("mainFrame");
    QTest::addColumn<QString>("outcome"); // "view", "outside" (and refused) or "refused"
    QTest::addColumn<int>("flag");        // -1: left alone, 0/1: the new subsystem-login flag
    QTest::addColumn<bool>("logged");

    const Kind link = Kind::LinkClicked;
    const Kind form = Kind::FormSubmitted;
    const Kind other = Kind::Other;
    const QString office =
        QStringLiteral("https://view.officeapps.live.com/op/view.aspx?src=x.docx");
    const auto row = [](const char *name, const QString &url, Kind kind) {
        return &(QTest::newRow(name) << url << kind);
    };

    // The platform's own rules, for its own addresses.
    *row("plain-link", Base + "orvane/index", link) << true << "view" << 0 << false;
    *row("link-in-frame-logged", Base + "orvane/index", link) << false << "view" << 0 << true;
    *row("dedeLogin-sets-flag", Base + "dedeLogin?to=exam", link) << true << "view" << 1 << false;
    *row("zariLogin-sets-flag", Base + "zari/zariLogin", link) << true << "view" << 1 << false;
    *row("flag-case-sensitive", Base + "DedeLogin", link) << true << "view" << 0 << false;
    *row("office-viewer", office, link) << true << "outside" << 0 << false;
    *row("notice-upload", Base + "upload/notice/a.pdf", link) << true << "outside" << 0 << false;
    *row("notice-upload-in-query", Base + "x?file=upload/notice", link)
        << true << "outside" << 0 << false;
    *row("notice-upload-upper-case", Base + "UPLOAD/NOTICE/a.pdf", link)
        << true << "view" << 0 << false;
    *row("student-export", Base + "exam/exportStudent.action?id=3", link)
        << true << "outside" << 0 << false;
    *row("student-export-no-query", Base + "exam/exportStudent.action", link)
        << true << "view" << 0 << false;
    *row("import-teacher", Base + "orvane/user/import/teacher", link)
        << true << "outside" << 0 << false;
    *row("import-student", Base + "orvane/user/import/student", link)
        << true << "outside" << 0 << false;
    *row("salary-template", Base + "orvane/oa/salary/exportSalaryTemplate", link)
        << true << "outside" << 0 << false;
    *row("import-with-query-stays", Base + "orvane/user/import/teacher?x=1", link)
        << true << "view" << 0 << false;
    *row("subsystem-link-to-upload", Base + "dedeLogin/upload/notice", link)
        << true << "outside" << 1 << false;
    *row("form-attendance-export", Base + "a/classAttendanceListExport", form)
        << true << "outside" << -1 << true;
    *row("form-student-export-stays", Base + "exam/exportStudent.action?id=3", form)
        << true << "view" << -1 << true;
    *row("script-notice-upload-stays", Base + "upload/notice/a.pdf", other)
        << true << "view" << -1 << false;
    *row("script-dedeLogin-keeps-flag", Base + "dedeLogin", other) << true << "view" << -1 << false;
    // Before: any site could take the main window over, by every route.
    *row("link-elsewhere-to-browser", "http://evil.test/", link) << true << "outside" << 0 << false;
    *row("form-elsewhere-to-browser", "http://evil.test/collect", form)
        << true << "outside" << -1 << true;
    *row("zariLogin-elsewhere", "http://zari.test/zariLogin", link)
        << true << "outside" << 1 << false;
    *row("import-other-base", "http://other.test/orvane/user/import/teacher", link)
        << true << "outside" << 0 << false;
    *row("script-elsewhere-refused", "http://evil.test/", other) << true << "refused" << -1 << true;
    *row("redirect-elsewhere-refused", "https://evil.test/", other)
        << true << "refused" << -1 << true;
    *row("data-url-refused", "data:text/html,<b>x</b>", other) << true << "refused" << -1 << true;
    *row("history-elsewhere-kept", "http://evil.test/", Kind::BackForward)
        << true << "view" << -1 << false;
    *row("reload-elsewhere-kept", "http://evil.test/", Kind::Reload)
        << true << "view" << -1 << false;
    // Before: a page of any site loaded in a frame, and phished or read the referrer there.
    *row("frame-elsewhere-never-requested", "http://maps.test/embed", other)
        << false << "refused" << -1 << true;
    *row("frame-history-elsewhere-refused", "http://maps.test/embed", Kind::BackForward)
        << false << "refused" << -1 << true;
    *row("frame-link-elsewhere-to-browser", "http://maps.test/place", link)
        << false << "outside" << 0 << true;
    *row("frame-trusted-host-loads", "https://video.trusted.test/embed/1", other)
        << false << "view" << -1 << false;
    *row("frame-empty", "about:blank", other) << false << "view" << -1 << false;
    *row("frame-data-url-refused", "data:text/html,<form>", other)
        << false << "refused" << -1 << true;
    *row("frame-blob-of-the-platform", "blob:" + Base + "6f1c", other)
        << false << "view" << -1 << false;
    *row("frame-blob-elsewhere-refused", "blob:http://evil.test/6f1c", other)
        << false << "refused" << -1 << true;
    *row("trusted-host-in-view", "https://video.trusted.test/v/1", link)
        << true << "view" << 0 << false;
    // Before: a foreign frame's window.open("about:blank") wrote a login form into the window.
    *row("about-blank-refused", "about:blank", other) << true << "refused" << -1 << true;
    *row("blob-refused", "blob:" + Base + "6f1c", other) << true << "refused" << -1 << true;
    *row("javascript-refused", "javascript:alert(1)", other) << true << "refused" << -1 << true;
    // Before: whatever rule matched, the URL went to the desktop whatever its scheme.
    *row("ssh-notice-refused", "ssh://attacker@127.0.0.1/upload/notice", link)
        << true << "refused" << 0 << true;
    *row("file-notice-refused", "file:///etc/hostname?upload/notice", link)
        << true << "refused" << 0 << true;
    *row("javascript-notice-refused", "javascript:void('upload/notice')", link)
        << true << "refused" << 0 << true;
    *row("mailto-to-mail-client", "mailto:office@school.test", link)
        << true << "outside" << 0 << false;
}

void TstNavigation::decide()
{
    QFETCH(QString, url);
    QFETCH(Kind, kind);
    QFETCH(bool, mainFrame);
    QFETCH(QString, outcome);
    QFETCH(int, flag);
    QFETCH(bool, logged);

    const NavigationPolicy::Decision d =
        NavigationPolicy::decide(QUrl(url, QUrl::TolerantMode), kind, mainFrame, Platform);
    // Without a click or key of the user's just before, nothing is handed to the desktop.
    const NavigationPolicy::Decision scripted =
        NavigationPolicy::decide(QUrl(url, QUrl::TolerantMode), kind, mainFrame, Platform, false);
    QVERIFY(!scripted.openOutside);
    QCOMPARE(scripted.refuse, d.refuse);
    QCOMPARE(d.openOutside, outcome == QLatin1String("outside"));
    QCOMPARE(d.refuse, outcome != QLatin1String("view"));
    QCOMPARE(d.setsSubSystemLogin, flag != -1);
    if (flag != -1)
        QCOMPARE(d.subSystemLogin, flag == 1);
    QCOMPARE(d.logUrl, logged);
}

void TstNavigation::origins_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("platform");

    const QString base = QStringLiteral("http://school.test:8080/");
    QTest::newRow("same-origin") << base << "http://school.test:8080/orvane/main" << true;
    QTest::newRow("upper-case-host") << base << "http://SCHOOL.test:8080/x" << true;
    QTest::newRow("other-port") << base << "http://school.test:9090/" << false;
    QTest::newRow("other-scheme") << base << "https://school.test:8080/" << false;
    QTest::newRow("subdomain") << base << "http://exam.school.test:8080/" << true;
    QTest::newRow("deep-subdomain") << base << "http://a.b.school.test:8080/" << true;
    // Before: subdomains on any port and scheme, "http://evil.localhost:18182/" among them.
    QTest::newRow("subdomain-other-port") << base << "http://exam.school.test:81/" << false;
    QTest::newRow("subdomain-other-scheme") << base << "https://exam.school.test:8080/" << false;
    QTest::newRow("look-alike") << base << "http://evilschool.test:8080/" << false;
    QTest::newRow("suffix-as-subdomain") << base << "http://school.test.evil.test/" << false;
    QTest::newRow("user-info-trick") << base << "http://school.test:8080@evil.test/" << false;
    QTest::newRow("subdomain-not-web") << base << "ftp://exam.school.test/" << false;
    QTest::newRow("trusted-host") << base << "http://video.trusted.test/" << true;
    QTest::newRow("trusted-host-subdomain") << base << "http://a.video.trusted.test/" << true;
    QTest::newRow("trusted-host-any-port") << base << "https://video.trusted.test:8443/v" << true;
    QTest::newRow("trusted-host-look-alike") << base << "http://evilvideo.trusted.test/" << false;
    QTest::newRow("trusted-port") << base << "https://maps.trusted.test:9443/" << true;
    QTest::newRow("trusted-port-other-port") << base << "https://maps.trusted.test/" << false;
    QTest::newRow("trusted-port-subdomain") << base << "https://a.maps.trusted.test:9443/" << true;
    QTest::newRow("blob-of-the-platform") << base << "blob:http://school.test:8080/9c2e" << true;
    QTest::newRow("blob-elsewhere") << base << "blob:http://evil.test/9c2e" << false;
    QTest::newRow("ip-literal") << "http://127.0.0.1:18080/"
                                << "http://127.0.0.1:18080/x" << true;
    QTest::newRow("ip-literal-other-port") << "http://127.0.0.1:18080/"
                                           << "http://127.0.0.1:18081/" << false;
    QTest::newRow("ip-literal-no-subdomains") << "http://127.0.0.1:18080/"
                                              << "http://1.127.0.0.1:18080/" << false;
    QTest::newRow("default-port") << "https://school.test/"
                                  << "https://school.test:443/x" << true;
}

void TstNavigation::origins()
{
    QFETCH(QString, base);
    QFETCH(QString, url);
    QFETCH(bool, platform);
    const NavigationPolicy::Origins origins{
        base, {QStringLiteral("video.trusted.test"), QStringLiteral("maps.trusted.test:9443")}};
    QCOMPARE(origins.contains(QUrl(url)), platform);
}

void TstNavigation::failures_data()
{
    QTest::addColumn<int>("error"); // QNetworkReply::NetworkError of our own request for the page
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("failure"); // Browsing::Failure
    QTest::addColumn<QString>("title");
    using F = Browsing::Failure;
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << 0
                             << int(F::Connection) << "无法连接到平台";
    QTest::newRow("no-host") << int(QNetworkReply::HostNotFoundError) << 0 << int(F::Connection)
                             << "无法连接到平台";
    QTest::newRow("http-500") << int(QNetworkReply::InternalServerError) << 500
                              << int(F::HttpStatus) << "平台出错了（错误 500）";
    QTest::newRow("http-404") << int(QNetworkReply::ContentNotFoundError) << 404
                              << int(F::HttpStatus) << "平台出错了（错误 404）";
    QTest::newRow("certificate") << int(QNetworkReply::SslHandshakeFailedError) << 0
                                 << int(F::Certificate)
                                 << "无法验证服务器 campus.example.edu 的证书";
    QTest::newRow("our-deadline") << int(QNetworkReply::OperationCanceledError) << 0
                                  << int(F::Timeout) << "平台没有及时响应";
    QTest::newRow("answered") << int(QNetworkReply::NoError) << 200 << int(F::Other)
                              << "网页没能打开";
}

void TstNavigation::failures()
{
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(int, failure);
    QFETCH(QString, title);
    const Browsing::Failure kind = Browsing::classify(QNetworkReply::NetworkError(error), status);
    QCOMPARE(int(kind), failure);
    const Browsing::Message message = Browsing::describe(kind, status, "campus.example.edu");
    QCOMPARE(message.title, title);
    // The page names the host at most: never the address, which holds the token.
    QVERIFY(!message.detail.contains("token") && !message.detail.contains("http"));
    // Retries wait longer each time, never over a minute.
    const QList<int> delays{2, 4, 8, 16, 32, 60, 60};
    for (int attempt = 0; attempt < delays.size(); ++attempt)
        QCOMPARE(Browsing::retryDelaySeconds(attempt), delays.at(attempt));
}

void TstNavigation::sessionPages_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("login");    // the platform's login: the session has ended
    QTest::addColumn<bool>("returnTo"); // may be opened again after a new login
    QTest::newRow("expired") << "http://p.example/orvane/login?expired=1" << true << true;
    QTest::newRow("login") << "http://p.example/orvane/login" << true << true;
    QTest::newRow("register") << "http://p.example/orvane/login?type=register" << false << true;
    QTest::newRow("other-port") << "http://p.example:81/orvane/login" << false << true;
    QTest::newRow("other-host") << "http://q.example/orvane/login" << false << true;
    QTest::newRow("classroom") << "http://p.example/orvane/index?menuId=4" << false << true;
    QTest::newRow("start-page") << "http://p.example/orvane/main?token=T" << false << false;
    QTest::newRow("qr-start") << "http://p.example/orvane/loginMainIndex?userName=u&passWord=p"
                              << false << false;
}

void TstNavigation::sessionPages()
{
    QFETCH(QString, url);
    QFETCH(bool, login);
    QFETCH(bool, returnTo);
    QCOMPARE(Browsing::isPlatformLogin(QUrl(url), "http://p.example/"), login);
    QCOMPARE(Browsing::isPageToReturnTo(QUrl(url)), returnTo);
}

void TstNavigation::downloadNames_data()
{
    QTest::addColumn<QByteArray>("contentDisposition");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");

    const QString grades = QStringLiteral("成绩.xls");
    const QString url = QStringLiteral("http://school.test/files/report?id=1");
    // Before: read as Latin-1, "æç»©.xls".
    QTest::newRow("utf8-raw") << QByteArray("attachment; filename=\"\xe6\x88\x90\xe7\xbb\xa9.xls\"")
                              << url << grades;
    QTest::newRow("gbk-raw") << QByteArray("attachment; filename=\"\xb3\xc9\xbc\xa8.xls\"") << url
                             << grades;
    QTest::newRow("percent-encoded")
        << QByteArray("attachment; filename=\"%E6%88%90%E7%BB%A9.xls\"") << url << grades;
    QTest::newRow("percent-encoded-gbk")
        << QByteArray("attachment; filename=%B3%C9%BC%A8.xls") << url << grades;
    QTest::newRow("filename-star") << QByteArray("attachment; filename=\"grades.xls\"; "
                                                 "filename*=UTF-8''%E6%88%90%E7%BB%A9.xls")
                                   << url << grades;
    QTest::newRow("filename-star-first")
        << QByteArray("attachment; filename*=utf-8'zh'%E6%88%90%E7%BB%A9.xls; filename=x.xls")
        << url << grades;
    QTest::newRow("encoded-word") << QByteArray(
        "attachment; filename=\"=?UTF-8?B?5oiQ57upLnhscw==?=\"")
                                  << url << grades;
    QTest::newRow("quoted-semicolon")
        << QByteArray("attachment; filename=\"a;b \\\"c\\\".txt\"") << url << "a;b \"c\".txt";
    QTest::newRow("no-header") << QByteArray() << "http://school.test/files/%E4%BD%9C%E4%B8%9A.docx"
                               << QStringLiteral("作业.docx");
    QTest::newRow("no-name-anywhere") << QByteArray("inline") << "http://school.test/"
                                      << "download";
    // Never a path, a hidden file or a name that hides what it is.
    QTest::newRow("parent-path") << QByteArray("attachment; filename=\"../../.bash_aliases\"")
                                 << url << "bash_aliases";
    QTest::newRow("absolute-path")
        << QByteArray("attachment; filename=\"/etc/cron.d/job\"") << url << "job";
    QTest::newRow("backslash-path")
        << QByteArray("attachment; filename=\"..\\\\..\\\\run.bat\"") << url << "run.bat";
    QTest::newRow("dots-only") << QByteArray("attachment; filename=\"..\"") << url << "report";
    QTest::newRow("control-characters") << QByteArray("attachment; filename=\"a\x01"
                                                      "b\x7f\t"
                                                      "c.txt\"")
                                        << url << "abc.txt";
    QTest::newRow("right-to-left-override")
        << QByteArray("attachment; filename*=UTF-8''invoice%E2%80%AEfdp.exe") << url
        << "invoicefdp.exe";
    const QByteArray longStem(300, 'x');
    QTest::newRow("too-long") << QByteArray("attachment; filename=\"" + longStem + ".docx\"") << url
                              << QString(QString(195, QLatin1Char('x')) + ".docx");
}

void TstNavigation::downloadNames()
{
    QFETCH(QByteArray, contentDisposition);
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(WebDownload::nameFromResponse(contentDisposition, QUrl(url)), name);
}

void TstNavigation::uniqueFiles_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("free") << QStringList() << "作业.docx"
                          << "作业.docx";
    QTest::newRow("taken") << QStringList{"作业.docx"} << "作业.docx"
                           << "作业 (1).docx";
    // Before: only "name.part" was looked at, and a second download replaced the first.
    QTest::newRow("part-taken") << QStringList{"作业.docx.part"} << "作业.docx"
                                << "作业 (1).docx";
    QTest::newRow("two-taken") << QStringList{"a.zip", "a (1).zip.part"} << "a.zip"
                               << "a (2).zip";
    QTest::newRow("no-extension") << QStringList{"README"} << "README"
                                  << "README (1)";
    QTest::newRow("compressed-tar") << QStringList{"data.tar.gz"} << "data.tar.gz"
                                    << "data (1).tar.gz";
    QTest::newRow("link-is-taken") << QStringList{"@x.pdf"} << "x.pdf"
                                   << "x (1).pdf";
}

void TstNavigation::uniqueFiles()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, file);
    QTemporaryDir dir;
    for (const QString &taken : existing) {
        // "@": a link to nowhere, which still takes the name.
        if (taken.startsWith(QLatin1Char('@')))
            QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath(taken.mid(1))));
        else
            QVERIFY(QFile(dir.filePath(taken)).open(QIODevice::WriteOnly));
    }
    QCOMPARE(WebDownload::uniqueFile(dir.path(), name), dir.filePath(file));
}

void TstNavigation::downloadProgress_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");
    QTest::newRow("size-unknown") << qint64(1536) << qint64(-1) << 0.0 << "1.5 KB";
    QTest::newRow("rate-unknown") << qint64(2 << 20) << qint64(16 << 20) << 0.0 << "2.0 MB / 16 MB";
    QTest::newRow("seconds-left") << qint64(2 << 20) << qint64(16 << 20) << double(1 << 20)
                                  << "2.0 MB / 16 MB，还剩 14 秒";
    QTest::newRow("minutes-left") << qint64(0) << qint64(600) << 2.0 << "0 B / 600 B，还剩 5 分钟";
}

void TstNavigation::downloadProgress()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(double, rate);
    QFETCH(QString, text);
    QCOMPARE(DownloadRow::progressText(received, total, rate), text);
}

void TstNavigation::permissions_data()
{
    QTest::addColumn<Feature>("feature");
    QTest::addColumn<bool>("platform"); // asked by a page of the platform's origins
    QTest::addColumn<Permission>("permission");
    // Before: no request was ever answered, on either engine.
    QTest::newRow("notifications") << Feature::Notifications << true << Permission::Grant;
    QTest::newRow("notifications-elsewhere")
        << Feature::Notifications << false << Permission::Refuse;
    QTest::newRow("camera") << Feature::Camera << true << Permission::Ask;
    QTest::newRow("microphone") << Feature::Microphone << true << Permission::Ask;
    QTest::newRow("both") << Feature::CameraAndMicrophone << true << Permission::Ask;
    QTest::newRow("both-elsewhere") << Feature::CameraAndMicrophone << false << Permission::Refuse;
    QTest::newRow("location") << Feature::Location << true << Permission::Refuse;
    QTest::newRow("mouse-lock") << Feature::Other << true << Permission::Refuse;
}

void TstNavigation::permissions()
{
    QFETCH(Feature, feature);
    QFETCH(bool, platform);
    QFETCH(Permission, permission);
    QCOMPARE(WebView::permission(feature, platform), permission);
}

QTEST_GUILESS_MAIN(TstNavigation)
#include "tst_navigation.moc"
