// The Qt dialog behind the texture chooser, driven offscreen.

#include <gtest/gtest.h>

#ifdef QLX_TEST_WIDGETS

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>

#include "platform/Files.h"
#include "platform/QtFileChooser.h"
#include "store/TextureLibrary.h"
#include "support/TempDir.h"

namespace {

// Creates a real QFileDialog through the Qt chooser and closes it from inside its own event loop.
// The zero-delay timer fires only once ChooseTextureFile is blocked in the modal dialog, so
// activeModalWidget is that dialog when the lambda runs.
TEST(TextureChooserDialog, OffersTextureFilesAndAnswersTheChoice) {
    int argc = 1;
    char name[] = "test_fx";
    char* argv[] = {name, nullptr};
    // QFileDialog needs a QApplication alive for the whole test.
    QApplication app(argc, argv);
    testsupport::TempDir dir;
    platform::WriteWholeFile(dir / "Sand.PNG", platform::Bytes{1});
    platform::WriteWholeFile(dir / "notes.txt", platform::Bytes{1});

    platform::InstallQtFileChooser();
    QString title;
    QStringList filters;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no file dialog open";
            QApplication::closeAllWindows();
            return;
        }
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        // The file type combo is looked up by name; if it is not found, shown stays empty and the
        // label check below fails.
        if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
            shown = types->itemText(0);
        }
        dialog->selectFile(QString::fromStdString(dir / "Sand.PNG"));
        static_cast<QDialog*>(dialog)->accept();
    });
    const auto chosen = store::TextureLibrary::ChooseTextureFile(dir.Path());
    // Clears the installed chooser so later tests do not open Qt dialogs.
    platform::SetOpenFileChooser({});

    EXPECT_EQ(chosen, dir / "Sand.PNG");
    EXPECT_EQ(title.toStdString(), "Select Texture");
    // The user sees the label as the system words it.
    EXPECT_EQ(shown.toStdString(), "Texture Files (*.BMP;*.JPG;*.TGA;*.DDS)");
    ASSERT_EQ(filters.size(), 1);
    // The filter adds the lower- and upper-case form of each extension, and also PNG, which the
    // label does not name.
    EXPECT_EQ(filters[0].toStdString(),
              "Texture Files (*.BMP;*.JPG;*.TGA;*.DDS) (*.bmp *.BMP *.jpg *.JPG *.tga *.TGA "
              "*.dds *.DDS *.png *.PNG)");
}

TEST(TextureChooserDialog, CancelledDialogChoosesNothing) {
    int argc = 1;
    char name[] = "test_fx";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::InstallQtFileChooser();
    // Rejecting the dialog must make the chooser answer no value at all.
    QTimer::singleShot(0, [] {
        if (auto* dialog = QApplication::activeModalWidget()) {
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    EXPECT_FALSE(store::TextureLibrary::ChooseTextureFile().has_value());
    platform::SetOpenFileChooser({});
}

}  // namespace

#endif
