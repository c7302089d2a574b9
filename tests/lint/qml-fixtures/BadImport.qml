import QtQuick
import Larko.Componets // BAD: misspelt module

Item {}
