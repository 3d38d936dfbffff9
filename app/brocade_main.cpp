// The Brocade program: its component, named by its package signature, on the shared entry point.
#include "app/EntryPoint.h"
#include "vendors/brocade/BrocadeComponent.h"
#include "vendors/brocade/BrocadePackage.h"

int main(int argc, char** argv) {
  return EntryPoint<BrocadeComp::CComponent>(argc, argv, BrocadeComp::kPackage);
}
