#pragma once

class QQmlComponent;
class QQmlEngine;
class QString;

// The engine's component of a QML file: made on first use and kept, by the
// engine, until the engine goes; one per URL and engine. Dialogs, pop-ups
// and the windows of display items are made from these. A component that
// turned out unusable stays cached too: its errors say why on every use.
QQmlComponent* CachedComponent(QQmlEngine& engine, const QString& url);
