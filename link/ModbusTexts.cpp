#include "link/ModbusTexts.h"

QString modbusText(const ModbusResult& r) {
  using Code = ModbusResult::Code;
  // Shared, not built again for every failed exchange: the monitor keeps one per frame.
  static const QString kTexts[] = {
      QString(),
      QStringLiteral("Нет связи с портом"),
      QStringLiteral("Ошибка передачи команды чтения в модуль"),
      QStringLiteral("Ошибка получения результата из модуля"),
      QStringLiteral("Ошибочный адрес модуля в ответе от модуля"),
      QString(),
      QStringLiteral("Ошибочный CRC в ответе от модуля"),
      QStringLiteral("Ошибочная длина ответа от модуля"),
      QStringLiteral("Ошибка в данных в ответе от модуля"),
  };
  static const QString kWriteSendFailed = QStringLiteral("Ошибка передачи команды записи в модуль");
  static const QString kWriteNoReply = QStringLiteral("Ошибка подтверждения записи из модуля");
  // With "Эхо адаптера" on, an adapter that does not echo makes every single-register write
  // look unanswered: its reply is dropped as the echo.
  static const QString kOnlyRequestCopy =
      kWriteNoReply + QStringLiteral(": пришла только копия запроса: проверьте «Эхо адаптера»");
  static const QString kWriteWrongAddress =
      QStringLiteral("Ошибочный адрес модуля в ответе от модуля при записи");
  switch (r.code) {
    case Code::SendFailed:
      if (r.write) return kWriteSendFailed;
      break;
    case Code::NoReply:
      if (r.write && r.onlyRequestCopy) return kOnlyRequestCopy;
      if (r.write) return kWriteNoReply;
      break;
    case Code::WrongAddress:
      if (r.write) return kWriteWrongAddress;
      break;
    case Code::Exception:
      return QStringLiteral("Ошибка модуля: код ") + QString::number(r.exceptionCode, 16).toUpper();
    case Code::BadCount:
      return QStringLiteral("Недопустимое число регистров в запросе: %1").arg(r.count);
    case Code::BroadcastRead:
      return QStringLiteral(
          "Чтение по адресу 0 невозможно: на широковещательный запрос модули не "
          "отвечают");
    default:
      break;
  }
  return kTexts[int(r.code)];
}
