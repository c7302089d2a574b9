import QtQuick
import Larko.Components

// A tile on a gradient card; its subtitle is a view of its own.
LarkoGradientCard {
    id: gradientCard

    property string title
    property Component subtitleView: null
    property var action: null
    property Component leading: null
    property bool showArrow: false

    Tile {
        width: gradientCard.width
        tileColor: "transparent"
        topRadius: gradientCard.radius
        bottomRadius: gradientCard.radius
        title: gradientCard.title
        subtitleView: gradientCard.subtitleView
        leading: gradientCard.leading
        showArrow: gradientCard.showArrow
        action: gradientCard.action
    }
}
