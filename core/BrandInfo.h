#pragma once
// Who the program is: the names and switches that the brand file and the names
// step of start-up fill once, read everywhere afterwards.
//
// A text the brand file does not give stays null (QString::isNull), so readers can
// tell "not given" from a value; the names step fills the ones that have built-in
// defaults.

#include <QString>

struct BrandInfo
{
    QString productName = QStringLiteral("Norvane");
    QString makerName = QStringLiteral("Drovetta");

    QString productDisplayName; // "appdisplay"
    QString webAddress;         // "url"
    QString webDisplayText;     // "display": the text of the web link
    QString versionPrefix;      // "ver": the brand's own version
    QString versionLine;        // made by the names step
    QString wrenloxSdk;         // "wrenlox": file name of the USB camera SDK
    QString quorbelSdk;         // "quorbel": file name of the network-camera SDK
    QString telephone;          // "tel"
    QString email;              // "email"
    QString productMark;        // "apptmr": "r" or "tm" after the product name
    QString makerMark;          // "companytmr": the same after the maker name
    QString cameraSideBar;      // "camerasidebar": the camera pane's side-bar text

    int uiStyle = 0;            // "uistyle": default of ("Settings", "UIStyle"), 0-10
    int uvcSampleValue = 0;     // "uvcsam", hexadecimal: handed to the capture library
    bool showMakerOnMainWindow = false;        // "showcompanyonmainwindow"
    bool showDisplayNameOnMainWindow = false;  // "showappdisplayonmainwindow"

    // Switches of the brand file's root element.
    bool networkCameras = true;      // "quorbel"
    bool rtpOverRtsp = false;        // "rtpoverrtsp"
    bool videoClassCameras = true;   // "uvc"
    QString updateAddress;           // "dvupdate": the update manifest; null: no check
    QString updateKey;               // "dvupdatekey": hexadecimal public key record that signs
                                     // update manifests; null: the build's brand key
};

// The process-wide brand values (written only during start-up).
BrandInfo& Brand();
