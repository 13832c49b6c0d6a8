// The QtWidgets module's headers all include this one. The data layer and rtl build
// against QtCore alone: this copy stands in their include path in place of
// Qt's own so that reaching for QtWidgets fails the compile here, not at a merge.
#error "QtWidgets is not for this layer: rtl and db build against QtCore alone"
