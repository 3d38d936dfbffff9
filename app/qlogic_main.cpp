// The QLogic program: its component, named by its package signature, on the shared entry point.
#include "app/EntryPoint.h"
#include "vendors/qlogic/QLogicComponent.h"
#include "vendors/qlogic/QLogicPackage.h"

int main(int argc, char** argv) {
  return EntryPoint<QLogicComp::CComponent>(argc, argv, QLogicComp::kPackage);
}
