#include "KinApp.h"

#include <clocale>

int main(int argc, char* argv[])
{
    std::setlocale(LC_ALL, "");
    CKinApp app(argc, argv);
    if (!app.InitInstance())
        return 0;
    app.exec();
    return 0;
}
